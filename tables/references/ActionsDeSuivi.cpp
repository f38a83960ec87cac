/*
 * Describes five tables around pupil follow-up and finds the follow-up actions that stand for
 * letters, mail and SMS. Most of the work is declarative: each description maps a record in memory
 * to its file image. Sent letters need code of their own, since their recipient may belong to one
 * of four tables and their image starts with a cleared word. Actions are recognised by their
 * translated label, so a lookup depends on the texts in force when it is called.
 */
#include "tables/references/ActionsDeSuivi.h"

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/Unites.h"
#include "store/Traduction.h"
#include "store/Xi.h"
#include "tables/personnes/NumerosTables.h"

namespace ActionsDeSuivi_detail {
using G = GenreChampImage;
namespace C = DispositionCourrierEnvoye;

// Memory and image offsets are equal for each field here, unlike the other tables of this module.
// The Eleve table declared for the recipient is a default that TableLiee replaces according to the
// recipient kind.
TypeDescriptionTable DescriptionCourrier() {
  // The ident is copied to offset 4 as a field; offset 0 is cleared after the template's image.
  return {"TableCourrierEnvoye",
          NumeroTable::CourrierEnvoye,
          0x8E,
          C::Taille,
          96,
          {{G::Copie, 4, 4, 4},
           {G::Copie, C::GenreDestinataire, 8, 1},
           {G::Lien, C::Destinataire, 12, 4, NumeroTable::Eleve},
           {G::Copie, C::Valeur, 16, 8},
           {G::Lien, C::LettreType, 24, 4, NumeroTable::LettreType},
           {G::Texte, C::Texte1, 28, 50},
           {G::Texte, C::Texte2, 79, 12}},
          {}};
}

uint32_t TrouverParLibelles(std::initializer_list<const char*> aCles) {
  std::vector<std::string> lTextes;
  // The keys are translated once, before the walk, rather than for each record.
  for (const char* c : aCles) lTextes.push_back(TraduireCle(c));
  TUniteTable& u = UniteActionDeSuivi;
  void* h = u.Handle();
  if (!h) return 0;
  uint32_t lTrouve = 0;
  // The walk moves the table's current record, so the caller's position is saved here and must be
  // restored on the way out; no return may be added in between.
  u.EmpilerPosition();
  // Index 0 walks in record order. Testing lTrouve here stops the walk at the first match,
  // whichever of the texts it carries.
  for (bool ok = XiPremier(h, 0); ok && StatutXi > 0 && lTrouve == 0; ok = XiSuivant(h, 0)) {
    // The comparison is exact: a different case or a trailing space is no match.
    const std::string lLibelle = u.Texte(DispositionActionDeSuivi::Libelle, 25);
    for (const std::string& t : lTextes)
      if (lLibelle == t) lTrouve = XiNumeroCourant(h);
  }
  u.DepilerPosition();
  return lTrouve;
}
}  // namespace ActionsDeSuivi_detail

using ActionsDeSuivi_detail::G;

// The memory offsets are the image offsets plus 4: Ordre 8 for 4, Code 12 for 8, Libelle 18 for
// 14, Envoi 44 for 40.
TUniteTable UniteActionDeSuivi({"TableActionDeSuivi",
                                NumeroTable::ActionDeSuivi,
                                0x61,
                                DispositionActionDeSuivi::Taille,
                                44,
                                {{G::Copie, DispositionActionDeSuivi::Ordre, 4, 4},
                                 {G::Texte, DispositionActionDeSuivi::Code, 8, 5},
                                 {G::Texte, DispositionActionDeSuivi::Libelle, 14, 25},
                                 {G::Copie, DispositionActionDeSuivi::Envoi, 40, 1}},
                                {}});

TUniteCourrierEnvoye::TUniteCourrierEnvoye() : TUniteTable(ActionsDeSuivi_detail::DescriptionCourrier()) {}
TUniteCourrierEnvoye UniteCourrierEnvoye;

bool TUniteCourrierEnvoye::VersEnregistrementFichier(uint8_t* aEnregistrement, uint8_t* aImage, int32_t aTag,
                                                     int32_t aMode) {
  // The base conversion must come first: clearing the word before it would let the base's own
  // output at offset 0 stand.
  const bool r = TUniteTable::VersEnregistrementFichier(aEnregistrement, aImage, aTag, aMode);
  // Mode 2 leaves the first four bytes as the base handled them. The ident is not affected, since
  // it sits at offset 4 for this table.
  if (aMode != 2) std::memset(aImage, 0, 4);
  return r;
}

int16_t TUniteCourrierEnvoye::TableLiee(const TypeChampImage& aChamp, const uint8_t* aEnregistrement) const {
  namespace C = DispositionCourrierEnvoye;
  // Links other than the recipient, such as the letter template, keep the table given in the
  // description.
  if (aChamp.OffsetMemoire != C::Destinataire) return aChamp.TableLiee;
  // The same link value means a different record depending on the kind byte: with kind 2 it is a
  // Responsable number. A kind outside 0 to 3 answers -1 rather than falling back to pupils. A new
  // kind needs its constant and a case here.
  switch (aEnregistrement[C::GenreDestinataire]) {
    case C::Eleve:
      return NumeroTable::Eleve;
    case C::Professeur:
      return NumeroTable::Professeur;
    case C::Responsable:
      return NumeroTable::Responsable;
    case C::MaitreDeStage:
      return NumeroTable::MaitreDeStage;
    default:
      return -1;
  }
}

TUniteTable UniteCategorieSuivi({"TableCategorieSuivi",
                                 NumeroTable::CategorieSuivi,
                                 0x62,
                                 DispositionCategorieSuivi::Taille,
                                 52,
                                 {{G::Texte, DispositionCategorieSuivi::Libelle, 4, 40},
                                  {G::Copie, DispositionCategorieSuivi::Couleur, 48, 4}},
                                 {}});

// The field order differs between the two forms: the category link comes before the label in
// memory (8, then 12) but after it in the image (56, after 4).
TUniteTable UniteEvenement({"TableEvenement",
                            NumeroTable::Evenement,
                            0x63,
                            DispositionEvenement::Taille,
                            60,
                            {{G::Texte, DispositionEvenement::Libelle, 4, 50},
                             {G::Lien, DispositionEvenement::Categorie, 56, 4, NumeroTable::CategorieSuivi}},
                            {}});

// The 10 bytes copied from Valeur cover its 8 bytes at 24 and the two flags at 32 and 33. Those
// three members must stay adjacent.
TUniteTable UniteEvenementEleve({"TableEvenementEleve",
                                 NumeroTable::EvenementEleve,
                                 0x64,
                                 DispositionEvenementEleve::Taille,
                                 80,
                                 {{G::Lien, DispositionEvenementEleve::Eleve, 4, 4, NumeroTable::Eleve},
                                  {G::Lien, DispositionEvenementEleve::Evenement, 8, 4, NumeroTable::Evenement},
                                  {G::Lien, DispositionEvenementEleve::Agent, 12, 4, NumeroTable::Agent},
                                  {G::Copie, DispositionEvenementEleve::Valeur, 16, 10},
                                  {G::Texte, DispositionEvenementEleve::Commentaire, 26, 50}},
                                 {}});

bool PourChaqueActionDeSuivi(TypeRappelTable aRappel, void* aDonnees) {
  return UniteActionDeSuivi.PourChaque(0, aRappel, aDonnees);
}

uint32_t TrouverActionDeSuiviCourrier() {
  return ActionsDeSuivi_detail::TrouverParLibelles({"ZelActionDeSuiviCourrier", "ZelActionDeSuiviCourrier2"});
}
uint32_t TrouverActionDeSuiviMail() {
  // The texts have equal rank: record order decides between them, not their order in this list.
  return ActionsDeSuivi_detail::TrouverParLibelles(
      {"ZelActionDeSuiviMail", "ZelActionDeSuiviMail2", "ZelActionDeSuiviMail3"});
}
uint32_t TrouverActionDeSuiviSMS() { return ActionsDeSuivi_detail::TrouverParLibelles({"ZelActionDeSuiviSMS"}); }

void EnregistrerUniteActionsDeSuivi() {
  EnregistrerUnite(
      "ActionsDeSuivi",
      [] {
        // The cast gives the list a single pointer type, as TUniteCourrierEnvoye is a derived
        // class.
        for (TUniteTable* u : {&UniteActionDeSuivi, static_cast<TUniteTable*>(&UniteCourrierEnvoye),
                               &UniteCategorieSuivi, &UniteEvenement, &UniteEvenementEleve})
          EnregistrerUniteTable(*u);
      },
      [] {});
}
