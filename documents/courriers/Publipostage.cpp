/*
 * Merges a letter for one pupil: it replaces the «name» markers with values and repeats the marked
 * blocks, one copy for each absence, lateness, punishment or sanction. FusionnerEleve fills the
 * body's pupil fields first, then ParcourirBlocs finds the blocks and DevelopperBloc copies each
 * one, with PositionnerElementBloc moving to an item before its fields are asked for. The page
 * headers and footers come last, for pupil fields alone. The selections, the positioning and part
 * of the values come through the function pointers kept in Sources(), which callers may replace.
 * Pupil values are read from the current record of UniteEleve, so the pupil must be positioned
 * before the merge.
 */
#include "documents/courriers/Publipostage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <tuple>
#include <unordered_map>

#include "core/Calendrier.h"
#include "documents/NumerosDocuments.h"
#include "platform/Cp1252.h"
#include "platform/DateTime.h"
#include "platform/Format.h"
#include "store/Traduction.h"
#include "store/Xi.h"
#include "tables/ModeleTable.h"
#include "tables/ParametresBase.h"
#include "tables/Places.h"
#include "tables/personnes/Eleves.h"
#include "tables/references/Motifs.h"
#include "users/Droits.h"

namespace Publipostage_detail {
// The position of a name is its field number: ValeurRubriqueEleve switches on it, so inserting or
// moving a name shifts the cases after it. "Nom" is 6 and "CivResp." is 48, for instance. The
// dashed headings take numbers too. These are UTF-8 and pass through NomRubriqueEleve to become
// Windows-1252.
const char* const NomsEleve[NombreRubriquesEleve] = {"Date",
                                                     "Année Scolaire",
                                                     "Etablissement",
                                                     "Ville",
                                                     "AdresseSiteInternet",
                                                     "--- Elève ---",
                                                     "Nom",
                                                     "Prénom",
                                                     "AutresPrénoms",
                                                     "Classe",
                                                     "DateNais.",
                                                     "LieuNais.",
                                                     "Régime",
                                                     "IdentifiantEleve",
                                                     "MotDePasseEleve",
                                                     "IdentifiantENT",
                                                     "--- Absence ---",
                                                     "N Abs.",
                                                     "½j Abs.",
                                                     "Absences",
                                                     "Absences perso.",
                                                     "--- Retards ---",
                                                     "N Ret.",
                                                     "Retards perso.",
                                                     "Retards",
                                                     "Adresse auto.",
                                                     "--- Retenues ---",
                                                     "Nb Retenues",
                                                     "TotalHRetenue",
                                                     "Retenues",
                                                     "Retenues perso.",
                                                     "-- Exclusion de cours --",
                                                     "Nb Exclusions",
                                                     "Exclusions",
                                                     "Exclusion perso.",
                                                     "- Travail Interet Gen. -",
                                                     "TIG",
                                                     "TIG perso.",
                                                     "--- Devoir Supp. ---",
                                                     "Devoir supp.",
                                                     "Devoir perso.",
                                                     "--- Autres ---",
                                                     "Punition",
                                                     "Punition perso.",
                                                     "--- Sanctions ---",
                                                     "Sanction",
                                                     "Sanction perso.",
                                                     "--- Responsable ---",
                                                     "CivResp.",
                                                     "NomResp.",
                                                     "NomFamResp.",
                                                     "PrénomResp.",
                                                     "AdrResp.",
                                                     "AdrLigne1Resp.",
                                                     "AdrLigne2Resp.",
                                                     "CodePostalResp.",
                                                     "VilleResp.",
                                                     "TelPortableResp",
                                                     "IdentifiantConnexionResp",
                                                     "MotPasseResp",
                                                     "IdentifiantENTResp",
                                                     "Id_Mdp_EspaceEleve",
                                                     "---------------",
                                                     "AdresseEnveloppe"};

// Here too the position is the field number, handed as it stands to the RubriqueVieScolaire
// source, which must use the same order. The names are plain ASCII, so NomRubriqueVieScolaire
// returns them without conversion; an accented one would need it.
const char* const NomsVieScolaire[NombreRubriquesVieScolaire] = {"DebutAbsence",
                                                                 "FinAbsence",
                                                                 "MotifAbsence",
                                                                 "Recevabilite",
                                                                 "HeuresDeCours",
                                                                 "DemiJourneeAbsence",
                                                                 "DateDernierCourrier",
                                                                 "DatesCourriers",
                                                                 "DetailsMatieresManquees",
                                                                 "DateRetard",
                                                                 "MotifRetard",
                                                                 "DureeRetard",
                                                                 "DateNotifRetenue",
                                                                 "FonctionDemandeurRetenue",
                                                                 "CivDemandeurRetenue",
                                                                 "NomDemandeurRetenue",
                                                                 "MotifRetenue",
                                                                 "DureeRetenue",
                                                                 "DateProgRetenue",
                                                                 "HeureProgRetenue",
                                                                 "TravailAFaireRetenue",
                                                                 "FonctionSurveillantReten",
                                                                 "CivSurveillantRetenue",
                                                                 "NomSurveillantRetenue",
                                                                 "SalleRetenue",
                                                                 "DateNotifExcl",
                                                                 "FonctionDemandeurExcl",
                                                                 "CivDemandeurExcl",
                                                                 "NomDemandeurExcl",
                                                                 "HeureExcl",
                                                                 "MatiereExcl",
                                                                 "MotifExcl",
                                                                 "TravailAFaireExcl",
                                                                 "DateNotifTIG",
                                                                 "FonctionDemandeurTIG",
                                                                 "CivDemandeurTIG",
                                                                 "NomDemandeurTIG",
                                                                 "MotifTIG",
                                                                 "DateProgTIG",
                                                                 "HeureProgTIG",
                                                                 "TravailAFaireTIG",
                                                                 "DureeTIG",
                                                                 "DateNotifDevSupp",
                                                                 "FonctionDemandeurDevSupp",
                                                                 "CivDemandeurDevSupp",
                                                                 "NomDemandeurDevSupp",
                                                                 "MotifDevSupp",
                                                                 "DateProgDevSupp",
                                                                 "TravailAFaireDevSupp",
                                                                 "DateNotifAutrePun",
                                                                 "FonctionDemandeurAutPun",
                                                                 "CivDemandeurAutrePun",
                                                                 "NomDemandeurAutrePun",
                                                                 "MotifAutrePun",
                                                                 "DateProgAutrePun",
                                                                 "TravailAFaireAutrePun",
                                                                 "DateNotifSanction",
                                                                 "DatesDynamiquesSanction",
                                                                 "DateDebutSanction",
                                                                 "DateFinSanction",
                                                                 "DureeSanction",
                                                                 "FonctionDecideurSanction",
                                                                 "NomDecideurSanction",
                                                                 "MotifSanction",
                                                                 "CommentaireSanction"};

// Indexed by the kind of block, in the order of the sets in PositionnerElementBloc: 0 for
// absences, 1 for latenesses, up to 7 for sanctions. A closing marker is its opening one reversed,
// so "§#" ends at "#§" and both tables must change together.
const char* const Ouvertures[NombreGenresBlocs] = {"§*", "§#", "§@", "§£", "§µ", "§%", "§|", "§$"};
const char* const Fermetures[NombreGenresBlocs] = {"*§", "#§", "@§", "£§", "µ§", "%§", "|§", "$§"};

// Goes into the letter in place of the value when the current user may not print it.
const char* const NonAutorise = "Vous n'avez pas l'autorisation d'imprimer cette donnée";

// The sources in force until others are set: no absence and no lateness selected, so the counts
// give 0 and the lists an empty text.
std::vector<TypeAbsenceSelectionnee> AucuneAbsence() { return {}; }
std::vector<TypeRetardSelectionne> AucunRetard() { return {}; }
void TexteVide(int32_t, const ContexteFusion&, std::string& aTexte) { aTexte.clear(); }

// Makes the item's record the current one of its table. Absences and latenesses have a table each,
// sanctions another, and the five kinds between them share one. False means that the table is
// missing or that no such record was found, which ends the block's copies.
bool PositionnerParDefaut(int32_t aGenre, uint32_t aValeur) {
  const int16_t lTable = aGenre == 0   ? NumeroTableDocuments::Absence
                         : aGenre == 1 ? NumeroTableDocuments::Retard
                         : aGenre == 7 ? int16_t{126}
                                       : int16_t{124};
  TUniteTable* u = UniteDeNumero(lTable);
  if (!u || !u->Existe()) return false;
  // A positioning that succeeds but leaves no current record number counts as a failure.
  if (aGenre <= 1) return XiPositionner(u->Handle(), 2, aValeur) && XiNumeroCourant(u->Handle()) != 0;
  return u->AllerA(aValeur);
}

// One set for the whole program, made at the first call. It is returned by reference, so a change
// made through SourcesPublipostage() holds for later merges until
// ReinitialiserSourcesPublipostage.
TypeSourcesPublipostage& Sources() {
  static TypeSourcesPublipostage s{&AucuneAbsence, &AucunRetard, &TexteVide, &TexteVide, &PositionnerParDefaut};
  return s;
}

// Every marker of every field, found in one pass over the letter and
// replaced in another, so that the cost grows with the letter and its fields
// only. Values are asked in index order, then in text order; the first index
// of a name takes its markers. A value goes in as text that is never read
// again as a marker.
template <class F>
void RemplacerRubriques(TFluxRTF& aFlux, int32_t aNombre, std::string (*aNom)(int32_t), F aValeur) {
  // Folds A to Z alone: «NOM» matches "Nom", but «PRÉNOM» does not match "Prénom", since É stays
  // as it is.
  auto lPlier = [](char16_t c) { return (c >= 'A' && c <= 'Z') ? static_cast<char16_t>(c - 'A' + 'a') : c; };
  std::unordered_map<std::u16string, int32_t> lIndex;
  // The longest marker, its two guillemets included, bounds the search for a closing one, so a
  // stray « costs a few characters and not the rest of the letter.
  size_t lLongueurMax = 0;
  for (int32_t i = 0; i < aNombre; ++i) {
    // The names come in Windows-1252 and the letter's characters are UTF-16, so the key is decoded
    // before it is compared.
    const QString n = QStringDeCp1252("\xAB" + aNom(i) + "\xBB");
    std::u16string k;
    for (QChar q : n) k += lPlier(q.unicode());
    lLongueurMax = std::max(lLongueurMax, k.size());
    // emplace leaves an existing key alone, which is what gives a repeated name to its first
    // index.
    lIndex.emplace(std::move(k), i);
  }
  const std::vector<TCaractereRTF>& c = aFlux.Caracteres;
  // A marker must be made of characters that have bytes of their own in the letter and no Valeur;
  // any other character inside it breaks the match.
  auto lTexte = [&](size_t p) { return !c[p].Valeur && c[p].Fin > c[p].Debut; };
  std::vector<std::tuple<int32_t, int, int>> lTrouves;  // index, position, length
  std::u16string k;
  for (size_t p = 0; p < c.size(); ++p) {
    if (c[p].C != 0xAB || !lTexte(p)) continue;
    k.assign(1, 0xAB);
    // Another « stops the attempt, and the outer loop then starts again from it: in "«abc «Nom»"
    // the second one is still found.
    for (size_t q = p + 1; q < c.size() && q - p < lLongueurMax && lTexte(q) && c[q].C != 0xAB; ++q) {
      k += lPlier(c[q].C);
      if (c[q].C != 0xBB) continue;
      // An unknown name is left in the text as typed. A known one is skipped whole, so its
      // characters are not scanned again.
      if (auto t = lIndex.find(k); t != lIndex.end()) {
        lTrouves.emplace_back(t->second, static_cast<int>(p), static_cast<int>(q - p + 1));
        p = q;
      }
      break;
    }
  }
  // Tuples sort by index, then position: field 0 at 50 comes before field 6 at 10. The list is
  // therefore not in text order when it reaches RemplacerTout.
  std::sort(lTrouves.begin(), lTrouves.end());
  std::vector<TFluxRTF::TRemplacementTexte> r;
  r.reserve(lTrouves.size());
  // The value is asked for at each marker, not once for each field, so a field used three times
  // calls aValeur three times.
  for (const auto& [i, lPosition, lLongueur] : lTrouves) {
    std::string v;
    aValeur(i, v);
    r.push_back({lPosition, lLongueur, std::move(v)});
  }
  // The positions are all those of the text before any replacement, so they must go in a single
  // call; applied one by one, the first would shift the others.
  aFlux.RemplacerTout(std::move(r));
}

// The hour at which a place of the timetable starts, or ends with aFin. With 8 places a day, place
// 19 is 19 % 8 = 3: it starts at label 3 and ends at label 4. The 1 is added after the modulo, so
// the day's last place ends at label 8 and not at 0.
std::string Heure(int32_t aPlace, bool aFin) {
  // At least 1, as a base with no places set would otherwise divide by zero.
  const int32_t p = std::max(1, ParametresBase[static_cast<size_t>(SlotBaseCourant())].PlacesParJour);
  return LibelleHeure(aPlace % p + (aFin ? 1 : 0));
}

std::string DateCourte(TDateTime aDate) { return DateToStr(aDate); }

std::string Convertir(const char* aUtf8) { return Utf8VersCp1252(aUtf8); }
}  // namespace Publipostage_detail

TypeSourcesPublipostage& SourcesPublipostage() { return Publipostage_detail::Sources(); }
void ReinitialiserSourcesPublipostage() {
  using namespace Publipostage_detail;
  Sources() = {&AucuneAbsence, &AucunRetard, &TexteVide, &TexteVide, &PositionnerParDefaut};
}

// Gives an empty name for an index out of range, as do the other name and marker functions below;
// BaliseRubriqueEleve then returns the two guillemets with nothing between them.
std::string NomRubriqueEleve(int32_t aIndex) {
  return aIndex >= 0 && aIndex < NombreRubriquesEleve ? Utf8VersCp1252(Publipostage_detail::NomsEleve[aIndex]) : "";
}
std::string NomRubriqueVieScolaire(int32_t aIndex) {
  return aIndex >= 0 && aIndex < NombreRubriquesVieScolaire ? Publipostage_detail::NomsVieScolaire[aIndex] : "";
}
std::string BaliseRubriqueEleve(int32_t aIndex) { return "\xAB" + NomRubriqueEleve(aIndex) + "\xBB"; }
std::string OuvertureBloc(int32_t aGenre) {
  return aGenre >= 0 && aGenre < NombreGenresBlocs ? Utf8VersCp1252(Publipostage_detail::Ouvertures[aGenre]) : "";
}
std::string FermetureBloc(int32_t aGenre) {
  return aGenre >= 0 && aGenre < NombreGenresBlocs ? Utf8VersCp1252(Publipostage_detail::Fermetures[aGenre]) : "";
}

// Both places are inclusive, so the end is the end of place e. A negative e is an absence still
// open, written "depuis le ..."; one day gives "le ... de ... à ...", several give "du ... au
// ...". The accented pieces are converted because the text returned is Windows-1252.
std::string PhraseAbsence(int32_t s, int32_t e) {
  using Publipostage_detail::Convertir;
  using Publipostage_detail::DateCourte;
  using Publipostage_detail::Heure;
  const std::string lDebut = DateCourte(DateDePlace(static_cast<uint32_t>(s)));
  // e is tested before it is cast: a negative one would become a huge place number.
  if (e >= 0 && DateDePlace(static_cast<uint32_t>(s)) == DateDePlace(static_cast<uint32_t>(e)))
    return "le " + lDebut + " de " + Heure(s, false) + Convertir(" à ") + Heure(e, true);
  if (e < 0) return "depuis le " + lDebut + Convertir(" à ") + Heure(s, false);
  return "du " + lDebut + Convertir(" à ") + Heure(s, false) + " au " +
         DateCourte(DateDePlace(static_cast<uint32_t>(e))) + Convertir(" à ") + Heure(e, true);
}

// Has the start of the place alone, with its linking words taken from the translations, unlike the
// absence's fixed French ones.
std::string PhraseRetard(int32_t aPlace) {
  return TraduireCle("ZelCourrierLe") + " " +
         Publipostage_detail::DateCourte(DateDePlace(static_cast<uint32_t>(aPlace))) + " " +
         TraduireCle("ZelCourrierA") + " " + Publipostage_detail::Heure(aPlace, false);
}

// Counts the entries as the source gives them: a Numero present twice counts twice here, while
// LibelleAbsencesSelectionnees writes it once. A null source counts as none.
uint32_t NombreAbsencesSelectionnees() {
  auto f = SourcesPublipostage().AbsencesSelectionnees;
  return f ? static_cast<uint32_t>(f().size()) : 0;
}
uint32_t NombreRetardsSelectionnes() {
  auto f = SourcesPublipostage().RetardsSelectionnes;
  return f ? static_cast<uint32_t>(f().size()) : 0;
}

// DemiJournees is in hundredths of a half-day. A zero sum reads "Aucune", and a sum from 1 to 100
// reads "1", so a part of a half-day is never shown as 0.
std::string DemiJourneesAbsencesSelectionnees() {
  auto f = SourcesPublipostage().AbsencesSelectionnees;
  int64_t lSomme = 0;
  if (f)
    for (const TypeAbsenceSelectionnee& a : f()) lSomme += a.DemiJournees;
  if (lSomme == 0) return "Aucune";
  // nearbyint follows the current rounding mode, by default to nearest with ties to even: 130
  // gives 1, 250 gives 2 and 350 gives 4.
  if (lSomme > 100) return std::to_string(static_cast<int64_t>(std::nearbyint(static_cast<double>(lSomme) / 100.0)));
  return "1";
}

std::string LibelleAbsencesSelectionnees() {
  auto f = SourcesPublipostage().AbsencesSelectionnees;
  if (!f) return "";
  std::vector<TypeAbsenceSelectionnee> l = f();
  std::sort(l.begin(), l.end(), [](const auto& a, const auto& b) { return a.Numero < b.Numero; });
  // unique compares neighbours alone, so it needs the sort above. Among entries with the same
  // Numero, which one stays is not defined, as std::sort does not keep their order.
  l.erase(std::unique(l.begin(), l.end(), [](const auto& a, const auto& b) { return a.Numero == b.Numero; }), l.end());
  std::string r;
  for (const TypeAbsenceSelectionnee& a : l) {
    if (!r.empty()) r += "\r\n";
    r += PhraseAbsence(a.PremierePlace, a.DernierePlace);
  }
  return r;
}

// One line for each lateness in the order of Numero, without the removal of duplicates done for
// absences.
std::string LibelleRetardsSelectionnes() {
  auto f = SourcesPublipostage().RetardsSelectionnes;
  if (!f) return "";
  std::vector<TypeRetardSelectionne> l = f();
  std::sort(l.begin(), l.end(), [](const auto& a, const auto& b) { return a.Numero < b.Numero; });
  std::string r;
  for (const TypeRetardSelectionne& t : l) {
    if (!r.empty()) r += "\r\n";
    r += PhraseRetard(t.Place);
  }
  return r;
}

// The case numbers are positions in NomsEleve. The pupil's own values come from the current
// record, those of the responsible person from aContexte.Personne, so the two must belong
// together. The text is emptied first: a case that finds nothing leaves it empty and the marker
// disappears from the letter.
void ValeurRubriqueEleve(int32_t aIndex, const ContexteFusion& aContexte, std::string& aTexte) {
  namespace E = DispositionEleve;
  aTexte.clear();
  const int32_t n = aContexte.Personne;
  const TypeParametresBase& p = ParametresBase[static_cast<size_t>(SlotBaseCourant())];
  // Keeps passwords and login names for administrators. Anyone else gets the refusal sentence in
  // the letter and the value is not read.
  auto lAdmin = [&](auto aLire) {
    if (UtilisateurCourantEstAdministrateur())
      aLire();
    else
      aTexte = Utf8VersCp1252(Publipostage_detail::NonAutorise);
  };
  // The same for the ENT logins, under a different right.
  auto lAdminENT = [&](auto aLire) {
    if (AdministrateurEtActiviteENT())
      aLire();
    else
      aTexte = Utf8VersCp1252(Publipostage_detail::NonAutorise);
  };
  switch (aIndex) {
    case 0:
      aTexte = DateToStr(Date());
      break;
    case 1:
      aTexte = TMethodesCalendrier::LibelleAnneeScolaire(p.PremiereDate);
      break;
    case 2:
      aTexte = p.NomInfosEtablissement.Texte();
      break;
    case 3:
      aTexte = p.VilleEtablissement.Texte();
      break;
    case 4:
      aTexte = p.AdresseHttpEtablissement.Texte();
      break;
    case 6:
      aTexte = UniteEleve.Texte(E::Nom, 25);
      break;
    case 7:
      PrenomUsuelEleve(aTexte);
      break;
    case 8:
      LibelleEleve(9, aTexte);
      break;
    case 10: {
      double d = 0;
      // Copied byte by byte since the field may not be aligned for a double in the record. With no
      // current record d stays 0, and it is that date which gets formatted.
      if (UniteEleve.Enregistrement()) std::memcpy(&d, UniteEleve.Enregistrement() + E::DateNaissance, 8);
      aTexte = DateToStr(d);
      break;
    }
    case 12: {
      const uint32_t lRegime = UniteEleve.Valeur32(E::RegimeA);
      if (lRegime != 0 && UniteRegimeEleve.Existe()) {
        // The current record of this table is shared, so it is saved and put back around the
        // search. The pop must stay outside the if, or a regime not found would leave the saved
        // position on the stack.
        UniteRegimeEleve.EmpilerPosition();
        if (UniteRegimeEleve.AllerA(lRegime)) aTexte = LibelleRegimeCourant(false);
        UniteRegimeEleve.DepilerPosition();
      }
      break;
    }
    case 13:
      IdentifiantEleve(aTexte);
      break;
    case 14:
      lAdmin([&] { MotDePasseEleve(aTexte); });
      break;
    case 15:
      lAdminENT([&] { LoginENTEleve(aTexte); });
      break;
    case 17:
      aTexte = std::to_string(NombreAbsencesSelectionnees());
      break;
    case 18:
      aTexte = DemiJourneesAbsencesSelectionnees();
      break;
    case 19:
      aTexte = LibelleAbsencesSelectionnees();
      break;
    case 22:
      aTexte = std::to_string(NombreRetardsSelectionnes());
      break;
    case 24:
      aTexte = LibelleRetardsSelectionnes();
      break;
    case 25:
      AdressePostaleResponsableEleve(n, aTexte);
      break;
    case 48:
      CiviliteResponsableEleve(n, aTexte);
      break;
    case 49:
      LibelleResponsableEleve(true, n, true, aTexte, true);
      break;
    case 50:
      LibelleResponsableEleve(false, n, false, aTexte, false);
      break;
    case 51:
      PrenomResponsableEleve(n, aTexte);
      break;
    case 52:
      AdresseCompleteResponsableEleve(n, aTexte);
      break;
    case 53:
      Adresse1ResponsableEleve(n, aTexte);
      break;
    case 54:
      Adresse2ResponsableEleve(n, aTexte);
      break;
    case 55:
      CodePostalResponsableEleve(n, aTexte);
      break;
    case 56:
      VilleResponsableEleve(n, aTexte);
      break;
    case 57:
      PortableResponsableEleve(n, aTexte);
      break;
    case 58:
      lAdmin([&] { LoginResponsableEleve(n, aTexte); });
      break;
    case 59:
      lAdmin([&] { MotDePasseResponsableEleve(n, aTexte); });
      break;
    case 60:
      lAdminENT([&] { LoginENTResponsableEleve(n, aTexte); });
      break;
    case 61:
      lAdmin([&] { TexteConnexionElevesDuResponsableEleve(n, aTexte); });
      break;
    // These fields are left to the RubriqueEleve source; with the default one they come out empty.
    case 9:
    case 11:
    case 27:
    case 28:
    case 29:
    case 32:
    case 33:
    case 36:
    case 39:
    case 42:
    case 45:
      if (auto f = SourcesPublipostage().RubriqueEleve) f(aIndex, aContexte, aTexte);
      break;
    // The dashed headings, the "perso." names and "AdresseEnveloppe" end here with an empty text,
    // so their markers are removed.
    default:
      break;
  }
}

// aElement counts from 1, and the callers go up from 1 until this returns false. An item that
// cannot be found therefore ends the block: if the second of three fails, one copy is made. On
// success the item's record is the current one, for the fields asked next.
bool PositionnerElementBloc(uint32_t aElement, const ContexteFusion& aContexte, int32_t aGenre) {
  // Same order as Ouvertures and Fermetures: a set moved here would fill another kind's blocks.
  const std::vector<uint32_t>* lEnsembles[NombreGenresBlocs] = {
      &aContexte.Absences, &aContexte.Retards,     &aContexte.Exclusions,      &aContexte.Retenues,
      &aContexte.TIG,      &aContexte.DevoirsSupp, &aContexte.AutresPunitions, &aContexte.Sanctions};
  if (aGenre < 0 || aGenre >= NombreGenresBlocs || aElement == 0) return false;
  const std::vector<uint32_t>& e = *lEnsembles[aGenre];
  if (aElement > e.size()) return false;
  auto f = SourcesPublipostage().PositionnerElement;
  return f && f(aGenre, e[aElement - 1]);
}

// The item's number is not passed on: the source receives the field and the context alone, so
// PositionnerElementBloc must have been called for that item just before.
void ComposerRubriquesVieScolaire(int32_t aIndex, uint32_t, const ContexteFusion& aContexte, std::string& aTexte) {
  aTexte.clear();
  if (aIndex < 0 || aIndex >= NombreRubriquesVieScolaire) return;
  if (auto f = SourcesPublipostage().RubriqueVieScolaire) f(aIndex, aContexte, aTexte);
}

namespace Publipostage_detail {
// The block's inner bytes copied once per item, each copy with that item's
// fields, in place of the block and its markers.
bool DevelopperBloc(TFluxRTF& aFlux, const ContexteFusion& aContexte, int32_t aGenre, int aDebut, int aFin,
                    int aLongueurOuverture, int aLongueurFermeture) {
  // A block within one table row repeats the row.
  int lPremier = 0, lSuivant = 0;
  // The row with its two block markers taken out, used as the model for each copy.
  TFluxRTF lLigne;
  if (aFlux.LigneDeTable(aDebut, aFin, lPremier, lSuivant)) {
    lLigne = aFlux.CopieLigne(lPremier, lSuivant);
    lLigne.RemplacerTout(
        {{aDebut - lPremier, aLongueurOuverture, ""}, {aFin - aLongueurFermeture - lPremier, aLongueurFermeture, ""}});
    // Each copy must hold one block of the kind less, or the scan would never end.
    if (lLigne.Chercher(OuvertureBloc(aGenre)) >= 0 || lLigne.Chercher(FermetureBloc(aGenre)) >= 0) lPremier = -1;
  } else {
    // From here a negative lPremier means that the block is handled as plain text, whether it is
    // outside a table row or its row still holds a marker of the same kind.
    lPremier = -1;
  }
  if (lPremier >= 0) {
    std::vector<TFluxRTF> lCopies;
    for (uint32_t i = 1; PositionnerElementBloc(i, aContexte, aGenre); ++i) {
      TFluxRTF c = lLigne;
      // The whole row is copied, so school-life fields in its cells outside the block are filled
      // for each item as well.
      RemplacerRubriques(c, NombreRubriquesVieScolaire, &NomRubriqueVieScolaire,
                         [&](int32_t k, std::string& v) { ComposerRubriquesVieScolaire(k, i, aContexte, v); });
      lCopies.push_back(std::move(c));
    }
    aFlux.RemplacerLigneParCopies(lPremier, lSuivant, lCopies);
    return true;
  }
  // aFin is just past the closing marker, so both markers are left out: a block from 110 to 150
  // with markers of 2 characters gives 112 to 148.
  const TFluxRTF lInterieur = aFlux.Copie(aDebut + aLongueurOuverture, aFin - aLongueurFermeture);
  std::vector<TFluxRTF> lCopies;
  for (uint32_t i = 1; PositionnerElementBloc(i, aContexte, aGenre); ++i) {
    // A fresh copy each time, since replacing the fields uses up the markers that the next item
    // needs.
    TFluxRTF c = lInterieur;
    RemplacerRubriques(c, NombreRubriquesVieScolaire, &NomRubriqueVieScolaire,
                       [&](int32_t k, std::string& v) { ComposerRubriquesVieScolaire(k, i, aContexte, v); });
    lCopies.push_back(std::move(c));
  }
  return aFlux.RemplacerParCopies(aDebut, aFin, lCopies);
}

// True once no opening marker is left. False leaves the remaining blocks as they are, with the
// ones already expanded kept.
bool ParcourirBlocs(TFluxRTF& aFlux, const ContexteFusion& aContexte) {
  if (aFlux.Caracteres.empty()) return true;
  // Each turn removes a closing marker, so the scan ends; the bound is a safety net.
  for (int lTour = 0; lTour < 100000; ++lTour) {
    int32_t lGenre = -1;
    int p = -1;
    // Kinds are tried in their own order, not in that of the text, and from 0 again at each turn.
    // A lateness block inside an absence block is thus copied with it first, and its fields,
    // already filled by the outer pass, have no markers left when its own turn comes.
    for (int32_t g = 0; g < NombreGenresBlocs && p < 0; ++g) {
      p = aFlux.Chercher(OuvertureBloc(g));
      if (p >= 0) lGenre = g;
    }
    if (p < 0) return true;
    const int lo = TFluxRTF::Longueur(OuvertureBloc(lGenre)), lf = TFluxRTF::Longueur(FermetureBloc(lGenre));
    // Searched from after the opening marker, because the two can share a character: in "§*§" the
    // closing "*§" would otherwise be found one character after the start.
    const int q = aFlux.Chercher(FermetureBloc(lGenre), p + lo);
    // An opening marker never closed stops the scan, and the blocks of the following kinds are not
    // expanded.
    if (q < 0) return false;
    // A block whose bytes are not in the order of its text (damaged table
    // markup) stays as it is, and so do the blocks after it.
    if (!DevelopperBloc(aFlux, aContexte, lGenre, p, q + lf, lo, lf)) return false;
  }
  return false;
}
}  // namespace Publipostage_detail

// The result tells whether the body's blocks were all expanded. The letter is changed in both
// cases, so after false it holds its fields filled and some block markers still in place.
bool FusionnerEleve(TTexteRiche& aTexte, const ContexteFusion& aContexte) {
  // A copy, so that a source which alters the caller's context during the merge does not change
  // the sets being walked.
  const ContexteFusion lContexte = aContexte;
  TFluxRTF lFlux = aTexte.Flux();
  // Done before the blocks are copied, so a pupil field inside a block is worked out once and then
  // repeated with it.
  Publipostage_detail::RemplacerRubriques(lFlux, NombreRubriquesEleve, &NomRubriqueEleve,
                                          [&](int32_t i, std::string& v) { ValeurRubriqueEleve(i, lContexte, v); });
  const bool r = Publipostage_detail::ParcourirBlocs(lFlux, lContexte);
  // Must come before FluxEnTetes, whose characters refer to the letter's bytes as they now stand.
  aTexte.DefinirFlux(std::move(lFlux));
  // The page headers' and footers' fields (their boxes' too), read again from the merged bytes.
  TFluxRTF lEnTetes = aTexte.FluxEnTetes();
  // With no « there is no field to fill, and the headers and footers are not written back.
  if (std::any_of(lEnTetes.Caracteres.begin(), lEnTetes.Caracteres.end(),
                  [](const TCaractereRTF& c) { return c.C == 0xAB; })) {
    // Pupil fields alone: block markers and school-life fields in a header or footer stay as
    // typed.
    Publipostage_detail::RemplacerRubriques(lEnTetes, NombreRubriquesEleve, &NomRubriqueEleve,
                                            [&](int32_t i, std::string& v) { ValeurRubriqueEleve(i, lContexte, v); });
    aTexte.DefinirFlux(std::move(lEnTetes));
  }
  return r;
}
