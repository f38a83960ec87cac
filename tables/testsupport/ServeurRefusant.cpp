/*
 * Plays the main server for the tables' units by taking over the two hooks of the server link.
 * Requete records each order, decides from the test's settings whether to refuse it, and otherwise
 * lets Reprendre carry it out on the local tables. During that time Connecte is false, so the
 * units take their local branch instead of sending the order back here. Orders carry idents, which
 * are turned into local record numbers before use. Orders with their own data layout or side
 * effects are handled first, then plain creates, deletes and modifies, then single-field changes.
 */
#include "tables/testsupport/ServeurRefusant.h"

#include <algorithm>
#include <cstring>

#include "link/CodeTraitement.h"
#include "store/Xi.h"
#include "tables/ModeleTable.h"
#include "tables/discipline/Punitions.h"
#include "tables/discipline/Retards.h"
#include "tables/discipline/Suivis.h"
#include "tables/enseignement/Devoirs.h"
#include "tables/enseignement/Groupes.h"
#include "tables/enseignement/NumerosEnseignement.h"
#include "tables/enseignement/RelationsDevoirs.h"
#include "tables/enseignement/Services.h"
#include "tables/personnes/NumerosTables.h"
#include "tables/viescolaire/Absences.h"
#include "tables/viescolaire/RelationsClasseEleve.h"

namespace ServeurRefusant_detail {

// Orders that change one field of the record named by the order's value.
struct TChampOrdre {
  uint32_t Code;
  // Offset in the memory record, not in the order's data. Reprendre compares it with the table
  // description to find out whether the field is a link.
  uint16_t Offset;
};
// Orders absent from this list and from the branches of Reprendre end up in NonRepris. A field
// that is a link needs no mark here.
const TChampOrdre ChampsOrdres[] = {
    {CM_MODIFIER_PLACEFIN_ABSENCE, DispositionAbsence::Fin},
    {CM_MODIFIER_PLACEDEBUT_ABSENCE, DispositionAbsence::Debut},
    {CM_MODIFIER_DJBULL_ABSENCE, DispositionAbsence::DemiJournees},
    {CM_MODIFIER_PLACE_RETARD, DispositionRetard::Place},
    {CM_MODIFIER_MOTIFRETARD_RETARD, DispositionRetard::Motif},
    {CM_MODIFIER_DUREE_RETARD, DispositionRetard::Duree},
    {CM_MODIFIER_DATE_DEBUT_RELATION_GROUPE_ELEVE, DispositionRelationGroupeEleve::Debut},
    {CM_MODIFIER_DATE_DEBUT_RELATION_CLASSE_ELEVE, DispositionRelationClasseEleve::Debut},
    {CM_MODIFIER_GENRE_NOTATION_GROUPE, DispositionGroupe::GenreNotation},
    {CM_MODIFIER_NUMERO_SERVICE_RELATION_DEVOIR_SERVICE, DispositionRelationDevoirService::Service},
};

// The one loaded table of an order's module (null when none or several).
TUniteTable* UniteDuModule(uint32_t aCode) {
  // A code holds the module in bits 16 to 23, the operation in bits 8 to 15 and the variant in
  // bits 0 to 7. For example, 0x00410300 reads as module 0x41, operation 3, variant 0.
  const uint8_t lModule = static_cast<uint8_t>((aCode >> 16) & 0xFF);
  TUniteTable* r = nullptr;
  for (TUniteTable* u : UnitesTables()) {
    if (u->Description().Module != lModule || !u->Existe()) continue;
    // With two loaded tables in one module the code alone cannot tell which is meant, so the order
    // is reported as unknown instead of being made on the wrong one.
    if (r) return nullptr;
    r = u;
  }
  return r;
}

// Record number of the record aIdent of table aTable; 0 when it is not there.
uint32_t NumeroDe(int32_t aTable, uint32_t aIdent) {
  TUniteTable* u = UniteDeNumero(aTable);
  if (!u || !u->Existe() || aIdent == 0) return 0;
  // The lookup may concern the very table an order is working on, so its current record is put
  // back afterwards.
  u->EmpilerPosition();
  const uint32_t n = u->Trouver(aIdent) ? u->NumeroCourant() : 0;
  u->DepilerPosition();
  return n;
}

// No bounds check here: each caller first compares the data's size with the exact size its order
// must have.
uint32_t Lire32(const std::vector<uint8_t>& d, size_t o) { return LireChamp32(d.data() + o); }

// Copies a text stored as a length byte followed by its characters, cut to the capacity: a length
// of 25 with a capacity of 20 gives 20 characters. The target needs aCapacite + 1 bytes.
void CopierTexte(uint8_t* aVers, const uint8_t* aDe, uint8_t aCapacite) {
  const uint8_t n = std::min(aDe[0], aCapacite);
  aVers[0] = n;
  std::memcpy(aVers + 1, aDe + 1, n);
}

// The 160-byte follow-up request back to a memory record.
std::vector<uint8_t> SuiviDeRequete(const std::vector<uint8_t>& r) {
  namespace S = DispositionSuivis;
  std::vector<uint8_t> e(S::Taille, 0);
  const uint8_t lGenre = r[0];
  // Any kind other than absence or lateness has its source looked up among the pupil events.
  const int32_t lSource = lGenre == GenreSuivis::Absence  ? NumeroTable::Absence
                          : lGenre == GenreSuivis::Retard ? NumeroTable::Retard
                                                          : NumeroTable::EvenementEleve;
  e[S::Genre] = lGenre;
  // An ident with no local record becomes 0, that is, no link, and the follow-up is still built.
  EcrireChamp32(e.data() + S::Source, NumeroDe(lSource, Lire32(r, 4)));
  EcrireChamp32(e.data() + S::Action, NumeroDe(NumeroTable::ActionDeSuivi, Lire32(r, 8)));
  EcrireChamp32(e.data() + S::ActionReponse, NumeroDe(NumeroTable::ActionDeSuivi, Lire32(r, 12)));
  EcrireChamp32(e.data() + S::LettreType, NumeroDe(NumeroTable::LettreType, Lire32(r, 16)));
  EcrireChamp32(e.data() + S::SMSType, NumeroDe(NumeroTable::SMSType, Lire32(r, 20)));
  EcrireChamp32(e.data() + S::Agent, NumeroDe(NumeroTable::Agent, Lire32(r, 24)));
  EcrireChamp32(e.data() + S::AgentReponse, NumeroDe(NumeroTable::Agent, Lire32(r, 28)));
  std::memcpy(e.data() + S::Date, &r[32], 8);
  std::memcpy(e.data() + S::DateReponse, &r[40], 8);
  // Each text takes its capacity plus the length byte, which gives the next offset: 48 + 21 = 69,
  // 69 + 21 = 90, 90 + 51 = 141.
  CopierTexte(e.data() + S::Interlocuteur, &r[48], 20);
  CopierTexte(e.data() + S::InterlocuteurReponse, &r[69], 20);
  CopierTexte(e.data() + S::Commentaire, &r[90], 50);
  e[S::Drapeau1] = r[141];
  CopierTexte(e.data() + S::TexteCourt, &r[143], 12);
  return e;
}

}  // namespace ServeurRefusant_detail

using namespace ServeurRefusant_detail;

TServeurRefusant::TServeurRefusant() : FAncien(LienServeur()), FAncienneInstance(Instance()) {
  Instance() = this;
  LienServeur() = {&EstHorsModeExclusif, &Requete};
}

TServeurRefusant::~TServeurRefusant() {
  LienServeur() = FAncien;
  Instance() = FAncienneInstance;
}

TServeurRefusant*& TServeurRefusant::Instance() {
  static TServeurRefusant* lInstance = nullptr;
  return lInstance;
}

bool TServeurRefusant::EstHorsModeExclusif() { return Instance()->Connecte; }

uint8_t TServeurRefusant::Requete(uint32_t aCode, uint32_t aValeur, uint32_t aTaille, const void* aDonnees,
                                  bool aAttente, void* aReponse, uint32_t aCapacite) {
  TServeurRefusant* s = Instance();
  const uint8_t* d = static_cast<const uint8_t*>(aDonnees);
  // Recorded before any decision, so refused requests count in the ranks too. Null data gives an
  // empty vector whatever size is announced.
  s->Requetes.push_back({aCode, aValeur, std::vector<uint8_t>(d, d + (d ? aTaille : 0)), aAttente});
  const uint32_t lRang = static_cast<uint32_t>(s->Requetes.size());
  // Ranks start at 1, so a RefuserNieme of 0 never matches. With CoupureDes at 3, requests 1 and 2
  // can pass and every one from the third on is refused.
  if (lRang == s->RefuserNieme || std::count(s->RangsRefuses.begin(), s->RangsRefuses.end(), lRang) ||
      (s->CoupureDes != 0 && lRang >= s->CoupureDes) ||
      std::count(s->CodesRefuses.begin(), s->CodesRefuses.end(), aCode)) {
    s->Refusees.push_back(aCode);
    return 0;
  }
  // The order is made here as its echo would make it: on the local road.
  uint32_t lIdent = 0;
  // Without this the units would see a connected base and send the same order here again, without
  // end.
  s->Connecte = false;
  // The data are passed by reference into the last recorded request, so nothing may be added to
  // Requetes while Reprendre runs.
  const bool lFait = s->Reprendre(aCode, aValeur, s->Requetes.back().Donnees, lIdent);
  s->Connecte = true;
  // An order that was let through but could not be made is answered 0 and appears neither in
  // Refusees nor in Acceptees.
  if (!lFait) return 0;
  s->Acceptees.push_back(aCode);
  // The ident stays 0 for orders that set none, such as deletes and modifies.
  if (aReponse && aCapacite >= 4) EcrireChamp32(static_cast<uint8_t*>(aReponse), lIdent);
  return 1;
}

bool TServeurRefusant::Reprendre(uint32_t aCode, uint32_t aValeur, const std::vector<uint8_t>& aDonnees,
                                 uint32_t& aIdent) {
  // Only for orders that cannot be understood. A plain false from a unit means that the tables
  // themselves turned the order down, and it is not listed.
  const auto lInconnu = [&] {
    NonRepris.push_back(NomCommande(aCode));
    return false;
  };
  if (aCode == CM_CREER_SUIVIS) {
    if (aDonnees.size() != 160) return lInconnu();
    const bool r = CreerSuivis(SuiviDeRequete(aDonnees).data());
    aIdent = UniteSuivis.Ident();
    return r;
  }
  if (aCode == CM_CREER_RETARD) {
    if (aDonnees.size() != 28) return lInconnu();
    // The text's length is at byte 16 and its characters from byte 17; the length is capped at 8
    // so that a bad one cannot read past the 28 bytes.
    const std::string lTexte(reinterpret_cast<const char*>(&aDonnees[17]), std::min<size_t>(aDonnees[16], 8));
    const bool r = CreerRetard(
        NumeroDe(NumeroTable::Eleve, Lire32(aDonnees, 4)), static_cast<int32_t>(Lire32(aDonnees, 0)),
        NumeroDe(NumeroTable::MotifRetard, Lire32(aDonnees, 8)), lTexte, static_cast<int32_t>(Lire32(aDonnees, 12)));
    aIdent = UniteRetard.Ident();
    return r;
  }
  if (aCode == CM_AFFECTER_ELEVE_A_LA_CLASSE) {
    // The server runs the whole assignment.
    if (aDonnees.size() != 24) return lInconnu();
    TDateTime lDebut, lFin;
    std::memcpy(&lDebut, &aDonnees[8], 8);
    std::memcpy(&lFin, &aDonnees[16], 8);
    // The data give the class first and the pupil second, the reverse of the function's arguments;
    // the two dates follow at bytes 8 and 16.
    return AffecterEleveALaClasse(NumeroDe(NumeroTable::Eleve, Lire32(aDonnees, 4)),
                                  NumeroDe(NumeroTable::Classe, Lire32(aDonnees, 0)), lDebut, lFin);
  }
  if (aCode == CM_AJOUTER_ELEVE_AU_GROUPE) {
    // The server runs the whole addition.
    if (aDonnees.size() != 24) return lInconnu();
    TDateTime lDebut, lFin;
    std::memcpy(&lDebut, &aDonnees[8], 8);
    std::memcpy(&lFin, &aDonnees[16], 8);
    return AjouterEleveAuGroupe(NumeroDe(NumeroTable::Eleve, Lire32(aDonnees, 4)),
                                NumeroDe(NumeroTable::Groupe, Lire32(aDonnees, 0)), lDebut, lFin);
  }
  if (aCode == CM_CREER_SOUS_SERVICE) {
    // The server makes the sub-service and moves the parent's assessments to it.
    if (aDonnees.size() != 16) return lInconnu();
    const uint32_t lParent = NumeroDe(NumeroTable::Service, Lire32(aDonnees, 0)),
                   lSousMatiere = NumeroDe(NumeroTable::SousMatiere, Lire32(aDonnees, 4));
    if (!CreerSousService(lParent, lSousMatiere, static_cast<uint16_t>(Lire32(aDonnees, 12)), true, true,
                          NumeroDe(NumeroTable::Professeur, Lire32(aDonnees, 8))))
      return false;
    // CreerSousService returns no ident, so the new record is searched for. Pere is compared with
    // the parent's ident as received, but Matiere with a local record number.
    struct T {
      uint32_t Pere, Matiere, Ident;
    } t{Lire32(aDonnees, 0), lSousMatiere, 0};
    UniteService.PourChaque(
        0,
        [](void* d) {
          auto* t = static_cast<T*>(d);
          const bool lTrouve = UniteService.Octet(DispositionService::Principal) == 0 &&
                               UniteService.Valeur32(DispositionService::Pere) == t->Pere &&
                               UniteService.Valeur32(DispositionService::Matiere) == t->Matiere;
          if (lTrouve) t->Ident = UniteService.Ident();
          return lTrouve;
        },
        &t);
    aIdent = t.Ident;
    return aIdent != 0;
  }
  if (aCode == CM_MODIFIER_OBJET_DOSSIER_PUNITION) {
    // The server files or unfiles the punishment as the new topic asks.
    if (aDonnees.size() != 4) return lInconnu();
    // aValeur is the punishment's ident. Trouver must come first, because the change applies to
    // the current record.
    return UnitePunition.Trouver(aValeur) &&
           ModifierObjetDossierPunition(NumeroDe(NumeroTable::ObjetDossier, Lire32(aDonnees, 0)));
  }
  if (aCode == CM_MODIFIER_MOTIFABSENCE_ABSENCE) {
    // The absence takes the new reason's defaults, as one re-reasoned here does.
    if (aDonnees.size() != 4) return lInconnu();
    // The last argument turns the merge off: the order changes this one absence, and merging is
    // left to the side that sent it.
    return UniteAbsence.Trouver(aValeur) &&
           ModifierMotifAbsenceAbsence(NumeroDe(NumeroTable::MotifAbsence, Lire32(aDonnees, 0)), false);
  }
  if (aCode == CM_SUPPRIMER_NOTE_D_ELEVE) {
    // A mark is named by its reference word.
    uint8_t* e = UniteNoteDEleve.Enregistrement();
    if (!e || aDonnees.size() != 1) return lInconnu();
    // Goes through the record numbers, skipping the holes, until as many marks as the table holds
    // have been seen. The bound of 1 << 20 ends the loop if that count is never reached.
    for (uint32_t n = 1, lVus = 0; lVus < UniteNoteDEleve.Nombre() && n < 1u << 20; ++n) {
      if (!UniteNoteDEleve.AllerA(n)) continue;
      ++lVus;
      if (LireChamp32(e) == aValeur) return SupprimerNoteDEleve(aDonnees[0] != 0);
    }
    return false;
  }
  TUniteTable* u = UniteDuModule(aCode);
  if (!u) return lInconnu();
  const TypeDescriptionTable& lDescription = u->Description();
  const uint8_t lOperation = static_cast<uint8_t>((aCode >> 8) & 0xFF), lVariante = static_cast<uint8_t>(aCode & 0xFF);
  std::vector<uint8_t> lImage = aDonnees;
  if (lOperation == 1 && lVariante == 0 &&
      (aCode == CM_CREER_RELATION_GROUPE_ELEVE || aCode == CM_CREER_RELATION_CLASSE_ELEVE)) {
    // Their create carries the two links and the two dates only.
    if (aDonnees.size() != 24) return lInconnu();
    // Rebuilds a full image: the two links go to bytes 4 to 11 and the two dates to bytes 16 to
    // 31. The rest, ident included, stays zero.
    lImage.assign(lDescription.TailleImage, 0);
    std::memcpy(lImage.data() + 4, aDonnees.data(), 8);
    std::memcpy(lImage.data() + 16, aDonnees.data() + 8, 16);
  }
  if (aCode == CM_CREER_RELATION_DEVOIR_SERVICE) {
    // Its create carries the image without the ident.
    if (aDonnees.size() + 4 != lDescription.TailleImage) return lInconnu();
    lImage.assign(4, 0);
    lImage.insert(lImage.end(), aDonnees.begin(), aDonnees.end());
  }
  if (lOperation == 1 && lVariante == 0) {
    if (lImage.size() != lDescription.TailleImage) return lInconnu();
    std::vector<uint8_t> e(lDescription.TailleMemoire);
    // Create and modify work on a memory record, so the image received is converted first.
    u->DepuisEnregistrementFichier(lImage.data(), e.data());
    // An absence takes its reason's defaults, as one made here does.
    const bool r = aCode == CM_CREER_ABSENCE ? CreerAbsence(e.data(), true) : u->Creer(aCode, e.data());
    aIdent = u->Ident();
    return r;
  }
  // Deletes by ident, with the table's own cascade; an ident that is not there gives false.
  if (lOperation == 3 && lVariante == 0) return u->Trouver(aValeur) && u->Supprimer(aCode);
  if (lOperation == 2 && lVariante == 0) {
    if (lImage.size() != lDescription.TailleImage) return lInconnu();
    std::vector<uint8_t> e(lDescription.TailleMemoire);
    u->DepuisEnregistrementFichier(lImage.data(), e.data());
    return u->Trouver(aValeur) && u->Modifier(aCode, e.data());
  }
  for (const TChampOrdre& c : ChampsOrdres) {
    if (c.Code != aCode) continue;
    // A copy, because a link's ident is replaced in it by the local record number before the field
    // is written.
    std::vector<uint8_t> lValeur = aDonnees;
    // A link travels as its record's ident.
    for (const TypeChampImage& f : lDescription.Champs)
      if ((f.Genre == GenreChampImage::Lien || f.Genre == GenreChampImage::LienDirect) && f.OffsetMemoire == c.Offset &&
          lValeur.size() == 4)
        EcrireChamp32(lValeur.data(), NumeroDe(f.TableLiee, Lire32(lValeur, 0)));
    return u->Trouver(aValeur) &&
           u->ModifierChamp(aCode, c.Offset, lValeur.data(), static_cast<uint32_t>(lValeur.size()));
  }
  return lInconnu();
}
