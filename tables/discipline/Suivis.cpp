/*
 * Keeps the follow-ups attached to an absence, a late arrival or a pupil event, and declares the
 * communication table beside them. A follow-up is tied to its source by genre and source record
 * number, the pair that SuivisDeSource looks up for the counts, copies and bulk deletions.
 * Creations end in CreerSuivis, which either goes through the link or inserts locally and numbers
 * the record from a counter kept per base. The shorthand routines take the current absence or late
 * arrival as source, so that record must be selected before the call.
 */
#include "tables/discipline/Suivis.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "link/NetXi.h"
#include "link/Utilisateurs.h"
#include "store/Xi.h"
#include "tables/BaseModifiee.h"
#include "tables/LienServeur.h"
#include "tables/ParametresBase.h"
#include "tables/discipline/Dossiers.h"
#include "tables/discipline/OutilsDiscipline.h"
#include "tables/discipline/Retards.h"
#include "tables/discipline/UnitesDiscipline.h"
#include "tables/personnes/NumerosTables.h"
#include "tables/references/ActionsDeSuivi.h"
#include "tables/references/Discipline.h"

namespace OD = OutilsDiscipline;

namespace Suivis_detail {
namespace S = DispositionSuivis;
namespace C = DispositionCommunication;

// Source has -1 as its linked table because the target depends on the genre; TableLiee works it
// out per record. Texts need a length byte: Commentaire at 45 with 50 characters ends at 96, where
// Drapeau1 starts. Callers refer to the one search key declared here as number 2.
TypeDescriptionTable DescriptionSuivis() {
  return {"TableSuivis",
          NumeroTable::Suivis,
          0x65,
          S::Taille,
          200,
          {{OD::G::Lien, S::Source, 4, 4, -1},
           {OD::G::Texte, S::Sujet, 8, 24},
           {OD::G::Lien, S::LettreType, 36, 4, NumeroTable::LettreType},
           {OD::G::Lien, S::SMSType, 40, 4, NumeroTable::SMSType},
           {OD::G::Copie, S::Genre, 44, 1},
           {OD::G::Texte, S::Commentaire, 45, 50},
           {OD::G::Copie, S::Drapeau1, 96, 1},
           {OD::G::Copie, S::Drapeau2, 97, 1},
           {OD::G::Lien, S::Action, 104, 4, NumeroTable::ActionDeSuivi},
           {OD::G::Lien, S::Agent, 108, 4, NumeroTable::Agent},
           {OD::G::Copie, S::Date, 112, 8},
           {OD::G::Texte, S::Interlocuteur, 120, 20},
           {OD::G::Lien, S::ActionReponse, 144, 4, NumeroTable::ActionDeSuivi},
           {OD::G::Lien, S::AgentReponse, 148, 4, NumeroTable::Agent},
           {OD::G::Copie, S::DateReponse, 152, 8},
           {OD::G::Texte, S::InterlocuteurReponse, 160, 20},
           {OD::G::Texte, S::TexteCourt, 184, 12}},
          {{false, {{S::Genre, 1, &ComparaisonCaracteres}, {S::Source, 4, &ComparaisonEntiersLongs}}}}};
}

TypeDescriptionTable DescriptionCommunication() {
  return {"TableCommunication",
          NumeroTable::Communication,
          0x85,
          C::Taille,
          112,
          {{OD::G::Lien, C::Eleve, 4, 4, NumeroTable::Eleve},
           {OD::G::Copie, C::Date, 8, 8},
           {OD::G::Lien, C::Action, 16, 4, NumeroTable::ActionDeSuivi},
           {OD::G::Lien, C::Agent, 20, 4, NumeroTable::Agent},
           {OD::G::Lien, C::CourrierEnvoye, 24, 4, NumeroTable::CourrierEnvoye},
           {OD::G::Lien, C::SMSType, 28, 4, NumeroTable::SMSType},
           {OD::G::Texte, C::Nom, 32, 20},
           {OD::G::Texte, C::Texte, 53, 50},
           {OD::G::Copie, C::Drapeau, 104, 1}},
          {}};
}

int16_t TableDeSource(uint8_t aGenre) {
  return aGenre == GenreSuivis::Absence          ? NumeroTable::Absence
         : aGenre == GenreSuivis::Retard         ? NumeroTable::Retard
         : aGenre == GenreSuivis::EvenementEleve ? NumeroTable::EvenementEleve
                                                 : -1;
}

// Texts are a length byte followed by the characters. A length of 30 with capacity 20 writes 20
// and copies 20 bytes, so the destination needs capacity + 1 bytes; whatever lies beyond the
// copied text is left as it was.
void CopierTexte(uint8_t* aVers, const uint8_t* aDe, uint8_t aCapacite) {
  const uint8_t n = std::min(aDe[0], aCapacite);
  aVers[0] = n;
  std::memcpy(aVers + 1, aDe + 1, n);
}

// Positions of the tables a creation looks at, saved and restored.
struct TPositions {
  std::vector<TUniteTable*> Unites;
  // Tables for which UniteDeNumero gives null are left out. The follow-up table is not in the
  // list, so its own position is not restored here. A copy of this object would pop the positions
  // twice.
  TPositions() {
    for (int16_t t : {NumeroTable::Absence, NumeroTable::Retard, NumeroTable::EvenementEleve,
                      NumeroTable::ActionDeSuivi, NumeroTable::LettreType, NumeroTable::Agent})
      if (TUniteTable* u = UniteDeNumero(t)) Unites.push_back(u);
    for (TUniteTable* u : Unites) u->EmpilerPosition();
  }
  ~TPositions() {
    for (auto i = Unites.rbegin(); i != Unites.rend(); ++i) (*i)->DepilerPosition();
  }
};

// Counted over the follow-ups of one source.
template <typename F>
uint32_t Compter(uint8_t aGenre, uint32_t aSource, F aCompte) {
  uint32_t n = 0;
  for (uint32_t s : SuivisDeSource(aGenre, aSource))
    OD::Sur(UniteSuivis, s, [&] {
      if (aCompte(UniteSuivis.Enregistrement())) ++n;
    });
  return n;
}

// The latest dated follow-up with a letter or SMS type (ties: the first met); 0
// when none. An undated one was never sent, so a letter run does not follow it.
uint32_t DernierAvecEnvoi(uint8_t aGenre, uint32_t aSource) {
  uint32_t lMeilleur = 0;
  TDateTime lDate = 0;
  for (uint32_t s : SuivisDeSource(aGenre, aSource))
    OD::Sur(UniteSuivis, s, [&] {
      const uint8_t* e = UniteSuivis.Enregistrement();
      if (OD::Lire32(e + S::LettreType) == 0 && OD::Lire32(e + S::SMSType) == 0) return;
      const TDateTime d = OD::LireDouble(e + S::Date);
      // The strict comparison from a start of 0 gives both rules: an undated record fails 0 > 0,
      // and with dates 5, 9, 9 the third fails 9 > 9, so the second stays.
      if (d > lDate) {
        lMeilleur = s;
        lDate = d;
      }
    });
  return lMeilleur;
}

uint32_t LettreTypeDe(uint32_t aSuivis) {
  uint32_t r = 0;
  OD::Sur(UniteSuivis, aSuivis, [&] { r = UniteSuivis.Valeur32(S::LettreType); });
  return r;
}

// Answers false whether or not the record was created, and so do the two routines built on it.
bool SuivisCreeVide(uint8_t aGenre, uint32_t aSource) {
  std::vector<uint8_t> e(S::Taille, 0);
  e[S::Genre] = aGenre;
  OD::Ecrire32(e.data() + S::Source, aSource);
  CreerSuivis(e.data());
  return false;
}
}  // namespace Suivis_detail

using namespace Suivis_detail;

TUniteSuivis UniteSuivis(DescriptionSuivis());
TUniteCommunication UniteCommunication(DescriptionCommunication());

// The source column is recognised by its memory offset, and the genre byte of the same record
// picks the table, so the genre must be filled in before the link is resolved.
int16_t TUniteSuivis::TableLiee(const TypeChampImage& aChamp, const uint8_t* aEnregistrement) const {
  if (aChamp.OffsetMemoire != S::Source) return aChamp.TableLiee;
  return TableDeSource(aEnregistrement[S::Genre]);
}

// Record numbers are replaced by idents, each looked up in its own table. Texts take capacity + 1
// bytes, which fixes the offsets: 48 + 21 = 69, 69 + 21 = 90, 90 + 51 = 141. Sujet is not carried,
// and bytes not written stay zero.
std::vector<uint8_t> TUniteSuivis::RequeteCreation(const uint8_t* e) {
  std::vector<uint8_t> r(160, 0);
  const uint8_t lGenre = e[S::Genre];
  r[0] = lGenre;
  OD::Ecrire32(&r[4], OD::IdentDe(TableDeSource(lGenre), OD::Lire32(e + S::Source)));
  OD::Ecrire32(&r[8], OD::IdentDe(NumeroTable::ActionDeSuivi, OD::Lire32(e + S::Action)));
  OD::Ecrire32(&r[12], OD::IdentDe(NumeroTable::ActionDeSuivi, OD::Lire32(e + S::ActionReponse)));
  OD::Ecrire32(&r[16], OD::IdentDe(NumeroTable::LettreType, OD::Lire32(e + S::LettreType)));
  OD::Ecrire32(&r[20], OD::IdentDe(NumeroTable::SMSType, OD::Lire32(e + S::SMSType)));
  OD::Ecrire32(&r[24], OD::IdentDe(NumeroTable::Agent, OD::Lire32(e + S::Agent)));
  OD::Ecrire32(&r[28], OD::IdentDe(NumeroTable::Agent, OD::Lire32(e + S::AgentReponse)));
  std::memcpy(&r[32], e + S::Date, 8);
  std::memcpy(&r[40], e + S::DateReponse, 8);
  CopierTexte(&r[48], e + S::Interlocuteur, 20);
  CopierTexte(&r[69], e + S::InterlocuteurReponse, 20);
  CopierTexte(&r[90], e + S::Commentaire, 50);
  r[141] = e[S::Drapeau1];
  // Byte 142 comes from the source event, not from the follow-up; it stays 0 for the other genres.
  if (lGenre == GenreSuivis::EvenementEleve)
    r[142] = static_cast<uint8_t>(
        UniteEvenementEleve.Valeur32De(OD::Lire32(e + S::Source), DispositionEvenementEleve::Drapeau1) & 0xFF);
  CopierTexte(&r[143], e + S::TexteCourt, 12);
  return r;
}

void TUniteCommunication::CascadeSuppression() {
  const uint8_t lSansCascade = SansCascade;
  SupprimerElementsDeCible(GenreElementDossier::Communication, XiNumeroCourant(Handle()), lSansCascade);
}

bool SupprimerCommunication(const uint8_t* aSansCascade) {
  UniteCommunication.SansCascade = aSansCascade ? *aSansCascade : 0;
  UniteCommunication.Supprimer(CM_SUPPRIMER_COMMUNICATION);
  UniteCommunication.SansCascade = 0;
  return false;
}

void ViderEnregistrementSuivis(uint8_t* aEnregistrement) { std::memset(aEnregistrement, 0, S::Taille); }

void RecalerCompteurSuivis() {
  uint8_t* e = UniteSuivis.Enregistrement();
  if (!e) return;
  UniteSuivis.EmpilerPosition();
  // The last record of key 1 is read into the table's own buffer, so CreerSuivis fills that buffer
  // only afterwards. The counter is only ever raised: at 40 with a last ident of 57 it becomes 57,
  // and the next creation takes 58. When no last record is found it is left alone.
  if (XiDernier(e, 1)) {
    int32_t& lCompteur = CompteursArticles[static_cast<size_t>(SlotBaseCourant())][NumeroTable::Suivis];
    const uint32_t lDernier = UniteSuivis.Ident();
    if (static_cast<uint32_t>(lCompteur) < lDernier) {
      lCompteur = static_cast<int32_t>(lDernier);
      MarquerBaseModifiee();
    }
  }
  UniteSuivis.DepilerPosition();
}

bool CreerSuivis(const uint8_t* aEnregistrement, const uint8_t* aModele) {
  uint8_t* e = UniteSuivis.Enregistrement();
  if (!e) return false;
  if (LienEstHorsModeExclusif()) {
    TPositions lPositions;
    return UniteSuivis.Creer(CM_CREER_SUIVIS, aEnregistrement, aModele);
  }
  // The caller may pass the table's own buffer, which the counter check below overwrites, so the
  // record is copied first.
  const std::vector<uint8_t> lNouveau(aEnregistrement, aEnregistrement + S::Taille);
  TPositions lPositions;
  EmpilerCommande(CM_CREER_SUIVIS);
  DebuterModificationLocale(true, true);
  bool lInsere = false;
  const uint32_t lAction = OD::Lire32(&lNouveau[S::Action]), lReponse = OD::Lire32(&lNouveau[S::ActionReponse]);
  // No action at all is accepted. Otherwise a single number is checked, the reply's when it is
  // set: with action 12 and reply 30, only 30 is looked up.
  const bool lActionValide =
      (lAction == 0 && lReponse == 0) || OD::Existe(NumeroTable::ActionDeSuivi, lReponse != 0 ? lReponse : lAction);
  const uint8_t lGenre = lNouveau[S::Genre];
  if (lActionValide && TableDeSource(lGenre) >= 0 && OD::Lire32(&lNouveau[S::Source]) != 0 &&
      OD::Existe(TableDeSource(lGenre), OD::Lire32(&lNouveau[S::Source]))) {
    RecalerCompteurSuivis();
    int32_t& lCompteur = CompteursArticles[static_cast<size_t>(SlotBaseCourant())][NumeroTable::Suivis];
    ++lCompteur;
    std::memcpy(e, lNouveau.data(), S::Taille);
    // In memory the ident sits at 4 and the first word is cleared, whatever the caller's record
    // held there, so a copied record gets a fresh ident.
    std::memset(e, 0, 4);
    OD::Ecrire32(e + 4, static_cast<uint32_t>(lCompteur));
    XiInserer(e);
    // StatutXi reflects the latest Xi call, so it has to be read before another one is made.
    lInsere = StatutXi == XI_TROUVE;
    if (lInsere) {
      SignalerModification(0, NumeroTable::Suivis, 0);
      MarquerBaseModifiee();
    } else {
      --lCompteur;
    }
  }
  // Reached on refusal too: the modification and the command opened above must both be closed, the
  // inner one first.
  TerminerModificationLocale(nullptr);
  DepilerCommande();
  return lInsere;
}

bool CreerSuivisDAbsence() { return SuivisCreeVide(GenreSuivis::Absence, ProceduresDiscipline.AbsenceCourante()); }
bool CreerSuivisDeRetard() { return SuivisCreeVide(GenreSuivis::Retard, UniteRetard.NumeroCourant()); }

bool SupprimerSuivis() { return UniteSuivis.Supprimer(CM_SUPPRIMER_SUIVIS); }

// True means that the record was reached, not that its deletion succeeded.
bool SupprimerSuivisDeNumero(uint32_t aNumero) {
  bool r = false;
  OD::Sur(UniteSuivis, aNumero, [&] {
    r = true;
    SupprimerSuivis();
  });
  return r;
}

void SupprimerSuivisDeListe(const std::vector<uint32_t>& aNumeros) {
  DebuterModificationLocale(true, true);
  for (uint32_t n : aNumeros) SupprimerSuivisDeNumero(n);
  TerminerModificationLocale(nullptr);
}

std::vector<uint32_t> SuivisDeSource(uint8_t aGenre, uint32_t aSource) {
  // Zero stands for no source; searching for it would ask for follow-ups attached to nothing.
  if (aSource == 0) return {};
  return UniteSuivis.NumerosAvecCle(2, {{S::Genre, 1, aGenre}, {S::Source, 4, aSource}});
}

void SupprimerSuivisDAbsence() {
  // The numbers are held in a separate list, so deleting records does not disturb the walk. An
  // empty list opens no modification.
  const std::vector<uint32_t> l = SuivisDeSource(GenreSuivis::Absence, ProceduresDiscipline.AbsenceCourante());
  if (!l.empty()) SupprimerSuivisDeListe(l);
}

void SupprimerSuivisDeRetard() {
  const std::vector<uint32_t> l = SuivisDeSource(GenreSuivis::Retard, UniteRetard.NumeroCourant());
  if (!l.empty()) SupprimerSuivisDeListe(l);
}

bool PourChaqueSuivisDAbsence(TypeRappelTable aRappel, void* aDonnees) {
  const uint32_t a = ProceduresDiscipline.AbsenceCourante();
  return a != 0 &&
         UniteSuivis.PourChaqueAvecCle(2, {{S::Genre, 1, GenreSuivis::Absence}, {S::Source, 4, a}}, aRappel, aDonnees);
}

bool PourChaqueSuivisDeRetard(TypeRappelTable aRappel, void* aDonnees) {
  const uint32_t r = UniteRetard.NumeroCourant();
  return r != 0 &&
         UniteSuivis.PourChaqueAvecCle(2, {{S::Genre, 1, GenreSuivis::Retard}, {S::Source, 4, r}}, aRappel, aDonnees);
}

namespace Suivis_detail {
bool AvecAction(const uint8_t* e) { return OD::Lire32(e + S::Action) != 0 || OD::Lire32(e + S::ActionReponse) != 0; }
bool AvecCourrier(const uint8_t* e) { return OD::Lire32(e + S::LettreType) != 0; }
bool AvecSMS(const uint8_t* e) {
  // The action setting may be 0; without that test, a follow-up with an SMS type and no action
  // would count as a match.
  const uint32_t lActionSMS = ProceduresDiscipline.ActionSMS();
  return OD::Lire32(e + S::SMSType) != 0 && lActionSMS != 0 && OD::Lire32(e + S::Action) == lActionSMS;
}
}  // namespace Suivis_detail

// When AbsenceCourante gives 0, SuivisDeSource returns nothing and the count is 0.
uint32_t NombreSuivisAvecActionDAbsence() {
  return Compter(GenreSuivis::Absence, ProceduresDiscipline.AbsenceCourante(), &AvecAction);
}
uint32_t NombreSuivisAvecActionDeRetard() {
  return Compter(GenreSuivis::Retard, UniteRetard.NumeroCourant(), &AvecAction);
}
uint32_t NombreCourriersSuivisDAbsence() {
  return Compter(GenreSuivis::Absence, ProceduresDiscipline.AbsenceCourante(), &AvecCourrier);
}
uint32_t NombreCourriersSuivisDeRetard() {
  return Compter(GenreSuivis::Retard, UniteRetard.NumeroCourant(), &AvecCourrier);
}
uint32_t NombreSMSSuivisDAbsence() {
  return Compter(GenreSuivis::Absence, ProceduresDiscipline.AbsenceCourante(), &AvecSMS);
}
uint32_t NombreSMSSuivisDeRetard() { return Compter(GenreSuivis::Retard, UniteRetard.NumeroCourant(), &AvecSMS); }

// Answers 0 when no dated sending exists, and also when the latest one is an SMS without a letter
// type, even if an older letter is there.
uint32_t LettreTypeDernierSuivisDAbsence() {
  return LettreTypeDe(DernierAvecEnvoi(GenreSuivis::Absence, ProceduresDiscipline.AbsenceCourante()));
}
uint32_t LettreTypeDernierSuivisDeRetard() {
  return LettreTypeDe(DernierAvecEnvoi(GenreSuivis::Retard, UniteRetard.NumeroCourant()));
}
uint32_t DernierSuivisAvecEnvoiDAbsence() {
  return DernierAvecEnvoi(GenreSuivis::Absence, ProceduresDiscipline.AbsenceCourante());
}

// The genre is kept, so aVers must be an absence number too. A follow-up with no action, letter
// type or SMS type is left out. The new record is created after the lambda ends, from a private
// copy, since creation reuses the table's buffer.
void CopierSuivisDAbsence(uint32_t aDe, uint32_t aVers) {
  for (uint32_t s : SuivisDeSource(GenreSuivis::Absence, aDe)) {
    std::vector<uint8_t> lCopie;
    OD::Sur(UniteSuivis, s, [&] {
      const uint8_t* e = UniteSuivis.Enregistrement();
      if (AvecAction(e) || OD::Lire32(e + S::LettreType) != 0 || OD::Lire32(e + S::SMSType) != 0)
        lCopie.assign(e, e + S::Taille);
    });
    if (lCopie.empty()) continue;
    OD::Ecrire32(lCopie.data() + S::Source, aVers);
    CreerSuivis(lCopie.data());
  }
}

namespace Suivis_detail {
std::vector<std::vector<uint8_t>> SuivisSauvegardes;

// Record number of the current record of table aTable when it has an ident, else 0.
uint32_t CibleAvecIdent(int32_t aTable, uint32_t aNumero) {
  TUniteTable* u = UniteDeNumero(aTable);
  if (!u || !u->Existe() || aNumero == 0) return 0;
  u->EmpilerPosition();
  const uint32_t r = u->AllerA(aNumero) && u->Ident() != 0 ? aNumero : 0;
  u->DepilerPosition();
  return r;
}
}  // namespace Suivis_detail

void SauvegarderSuivis(const uint8_t* aEnregistrement) {
  Suivis_detail::SuivisSauvegardes.emplace_back(aEnregistrement, aEnregistrement + S::Taille);
}

void ViderSuivisSauvegardes() { Suivis_detail::SuivisSauvegardes.clear(); }

void RattacherSuivisSauvegardes() {
  using namespace Suivis_detail;
  // Both targets are fixed before the loop, from the records current at this moment. One without
  // an ident gives 0, and the follow-ups meant for it are skipped.
  const uint32_t lAbsence = CibleAvecIdent(NumeroTable::Absence, ProceduresDiscipline.AbsenceCourante());
  TUniteTable* lEvenements = UniteDeNumero(NumeroTable::EvenementEleve);
  const uint32_t lEvenement = lEvenements && lEvenements->Existe()
                                  ? CibleAvecIdent(NumeroTable::EvenementEleve, XiNumeroCourant(lEvenements->Handle()))
                                  : 0;
  // Each record is taken by value, so the saved ones keep their old source. The list is not
  // emptied here: a second call without ViderSuivisSauvegardes would create the follow-ups again.
  for (std::vector<uint8_t> e : SuivisSauvegardes) {
    const uint32_t lCible = e[S::Genre] == GenreSuivis::Absence ? lAbsence : lEvenement;
    if (lCible == 0) continue;
    OD::Ecrire32(e.data() + S::Source, lCible);
    CreerSuivis(e.data());
  }
}

// The SMS type and the current time let DernierAvecEnvoi consider this record. AvecSMS also
// compares the action, so it counts the record only when ActionSMS is not 0.
void CreerSuivisSMS(uint8_t aGenre, uint32_t aSource, uint32_t aSMSType, const std::string& aDestinataire) {
  std::vector<uint8_t> e(S::Taille, 0);
  e[S::Genre] = aGenre;
  OD::Ecrire32(e.data() + S::Source, aSource);
  OD::Ecrire32(e.data() + S::Action, ProceduresDiscipline.ActionSMS());
  uint32_t lAgent = 0;
  if (UniteAgent.Existe()) {
    UniteAgent.EmpilerPosition();
    if (ChercherAgentParCode(CodeUtilisateurCourant.Texte())) lAgent = XiNumeroCourant(UniteAgent.Handle());
    UniteAgent.DepilerPosition();
  }
  OD::Ecrire32(e.data() + S::Agent, lAgent);
  // The field holds 20 characters after its length byte. A recipient of 25 characters is cut to
  // 20, which keeps the copy from running past the field.
  const std::string lTexte = aDestinataire.substr(0, 20);
  e[S::Interlocuteur] = static_cast<uint8_t>(lTexte.size());
  std::memcpy(e.data() + S::Interlocuteur + 1, lTexte.data(), lTexte.size());
  OD::Ecrire32(e.data() + S::SMSType, aSMSType);
  const TDateTime lMaintenant = Now();
  std::memcpy(e.data() + S::Date, &lMaintenant, 8);
  CreerSuivis(e.data());
}

// Each recipient gets a follow-up of its own, up to the first 20 of the list: 23 recipients lead
// to 20 creations.
void CreerSuivisSMSDestinataires(uint8_t aGenre, uint32_t aSource, uint32_t aSMSType) {
  std::vector<std::string> lDestinataires = ProceduresDiscipline.DestinatairesSMSEleve();
  if (lDestinataires.size() > 20) lDestinataires.resize(20);
  for (const std::string& d : lDestinataires) CreerSuivisSMS(aGenre, aSource, aSMSType, d.substr(0, 41));
}
