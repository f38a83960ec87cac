/*
 * Gives the absence grid its access to letter types, lateness reasons and SMS by filling a table
 * of functions that the grid calls. RelierGrilleEtDocuments does the filling and has to run before
 * the grid relies on those entries. Lookups by record number move the shared table units to the
 * record, read it and put the previous position back. Sending an SMS goes through preparing,
 * sending and recording the outcome, while the letter launch and the SMS text pass through two
 * hooks that may stay empty.
 */
#include "documents/LiensGrille.h"

#include <algorithm>
#include <memory>

#include "documents/InfosUtilisateur.h"
#include "documents/courriers/Courrier.h"
#include "documents/courriers/LettresTypes.h"
#include "documents/courriers/Publipostage.h"
#include "documents/courriers/SelectionsCourrier.h"
#include "documents/sms/EcransSMS.h"
#include "documents/sms/SMS.h"
#include "documents/sms/SMSType.h"
#include "store/Xi.h"
#include "tables/ParametresBase.h"
#include "tables/discipline/Retards.h"
#include "tables/grille/FenetrePhoto.h"
#include "tables/grille/ListeAbsRet.h"
#include "tables/grille/MarquesSemaine.h"
#include "tables/grille/RemplissagesSelection.h"
#include "tables/personnes/Eleves.h"
#include "tables/viescolaire/Absences.h"
#include "ui/EcnSelection.h"
#include "ui/VclDialogue.h"
#include "ui/vclliste.h"

std::function<void(bool, uint32_t, const std::string&)> ProcedurePublipostageGrille;
std::function<bool(uint32_t, uint32_t&, std::string&)> ProcedureTexteSMSGrille;

namespace LiensGrille_detail {
// Runs aLire with the unit placed on record aNumero. A missing table, number 0 or an unknown
// record gives the result type's default instead: false, or an empty text.
template <typename F>
auto SurEnregistrement(TUniteTable& aUnite, uint32_t aNumero, F aLire) -> decltype(aLire()) {
  using R = decltype(aLire());
  // Returns before the position is pushed, so that each push below keeps its matching pop.
  if (!aUnite.Existe() || aNumero == 0) return R{};
  aUnite.EmpilerPosition();
  R r = aUnite.AllerA(aNumero) ? aLire() : R{};
  aUnite.DepilerPosition();
  return r;
}
}  // namespace LiensGrille_detail

TypeEnteteSMS EnteteSMSGrille() {
  return {NumeroClientSMS(), Parametres().NumeroEtablissement.Texte(), "VESTRAL", "8", "0", "1", "4"};
}

int32_t EnvoyerSMSEleveGrille(uint32_t aEleve, uint32_t aSMSType, const std::string& aTexte) {
  auto l = std::make_unique<TypeListeSMS>();
  // PreparerSMSEleve receives both n and the list, and the same pair must then go to the sending,
  // the recording and the count.
  uint32_t n = 0;
  if (!PreparerSMSEleve(aEleve, aSMSType, aTexte, n, *l)) return -1;
  if (!EnvoyerSMS(EnteteSMSGrille(), n, *l)) {
    EnregistrerEchecSMS(n, *l);
    return -2;
  }
  // The states are recorded before the messages sent are counted.
  EnregistrerEtatsSMS(n, *l);
  return static_cast<int32_t>(NombreSMSEnvoyes(n, *l));
}

TypeGeometriePhoto GeometriePhotoGrille() {
  const TRect d = Screen().DesktopRect();
  const TRect z = ProceduresFenetrePhoto().ZoneReference();
  // The values are matched by position: the first two come from the desktop, the others from the
  // reference window. Swapping two of them could still compile.
  return {d.Width(), d.Top, z.Left, z.Top, z.Width(), ProceduresFenetrePhoto().HauteurEnTeteReference()};
}

// The event list's popups: the ready-made lists of reasons, letter types
// (absence ones: categories 0 and 1; lateness ones: 0 and 2) and SMS types.
bool ChoisirDansListeGrille(int32_t aGenre, const TRect&, uint32_t& aChoix) {
  bool lValide = false;
  switch (aGenre) {
    case 0: lValide = SelectionnerMotifAbsence(); break;
    case 1: lValide = SelectionnerMotifRetard(); break;
    // One bit per category: 0 and 1 make the mask 3 here, 0 and 2 make 5 for the lateness letters.
    case 3: lValide = SelectionnerLettreType((1u << 0) | (1u << 1)); break;
    case 5: lValide = SelectionnerLettreType((1u << 0) | (1u << 2)); break;
    case 6: lValide = SelectionnerSMSType(); break;
    default: return false;
  }
  if (!lValide || !FicheSelection()) return false;
  // The row must be made current before TableSelection is read on the next line. Up to here aChoix
  // is untouched, so a cancelled choice leaves the caller's value alone.
  if (!PositionnerLigneSelection(FicheSelection()->ListeSelection->GetLigneSelectionnee(1))) return false;
  // A negative number becomes 0; cast directly, -1 would turn into 4294967295.
  aChoix = static_cast<uint32_t>(std::max(TableSelection->Numero, 0));
  return true;
}

void RelierGrilleEtDocuments() {
  using LiensGrille_detail::SurEnregistrement;
  // The field markers name the pupil fields of a letter.
  ProcedureNomRubriqueFusion = &NomRubriqueEleve;
  ProcedureGeometriePhoto = &GeometriePhotoGrille;
  TypeProceduresGrilleAbsRet& p = ProceduresGrilleAbsRet();
  // When the reason is not found the reader does not run, so aCouleur and aCode keep the caller's
  // values and the result is false.
  p.MotifRetard = [](uint32_t aMotif, TColor& aCouleur, std::string& aCode) {
    return SurEnregistrement(UniteMotifRetard, aMotif, [&] {
      aCouleur = static_cast<TColor>(UniteMotifRetard.Valeur32(DispositionMotifRetard::Couleur));
      aCode = UniteMotifRetard.Texte(DispositionMotifRetard::Code, 2);
      return true;
    });
  };
  p.MotifsRetard = [] {
    std::vector<TypeMotifRetardGrille> l;
    if (!UniteMotifRetard.Existe()) return l;
    void* h = UniteMotifRetard.Handle();
    // The walk below moves the unit's current record, so the caller's position is saved here and
    // restored after the loop.
    UniteMotifRetard.EmpilerPosition();
    // Their second index's order; record order when the table keeps no such index.
    const uint32_t lIndex = XiPositionner(h, 2, 1) ? 2 : 0;
    // Each turn positions again by rank k, counted from 1, so the AllerA call inside cannot
    // disturb the walk. The loop ends at the first rank that has no entry.
    for (uint32_t k = 1; XiPositionner(h, lIndex, k); ++k) {
      const uint32_t n = XiNumeroCourant(h);
      // Loads the record found through the index, because Texte and Valeur32 read the unit's
      // current record.
      UniteMotifRetard.AllerA(n);
      l.push_back({n, UniteMotifRetard.Texte(DispositionMotifRetard::Code, 2),
                   UniteMotifRetard.Texte(DispositionMotifRetard::Nom, 28),
                   static_cast<TColor>(UniteMotifRetard.Valeur32(DispositionMotifRetard::Couleur))});
    }
    UniteMotifRetard.DepilerPosition();
    return l;
  };
  p.LibelleLettreType = [](uint32_t t) {
    return SurEnregistrement(UniteLettreType, t, [] { return LibelleLettreType(); });
  };
  // A type number that is 0 or unknown answers false, just like a type without a document.
  p.LettreTypeAvecDocument = [](uint32_t t) {
    return SurEnregistrement(UniteLettreType, t, [] { return FichierPresentLettreType() != 0; });
  };
  p.LibelleSMSType = [](uint32_t t) { return SurEnregistrement(UniteSMSType, t, [] { return LibelleSMSType(); }); };
  p.NumeroEtablissement = [] { return Parametres().NumeroEtablissement.Texte(); };
  p.PreparerTexteSMS = [](uint32_t aEleve, uint32_t& aType, std::string& aTexte) {
    // An empty hook gives false and leaves aType and aTexte as they were. The hook is looked up at
    // each call, so it may be installed after this function has run.
    return ProcedureTexteSMSGrille && ProcedureTexteSMSGrille(aEleve, aType, aTexte);
  };
  p.EnvoyerSMSEleve = &EnvoyerSMSEleveGrille;
  // The launch screen says itself what is missing (no model, no guardian).
  p.LancerPublipostage = [](bool aAbsence, uint32_t aEleve, const std::string& aTitre) {
    // Without an installed hook the request does nothing.
    if (ProcedurePublipostageGrille) ProcedurePublipostageGrille(aAbsence, aEleve, aTitre);
  };
  p.ChoisirDansListe = &ChoisirDansListeGrille;
}
