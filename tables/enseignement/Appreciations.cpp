/*
 * Describes the table of remarks, writes their file image, and offers deletion, three walks and
 * the test that decides whether a remark is kept. Each walk starts from the current record of
 * another table (service, pupil or class), so the caller positions that table first; with none
 * current the walk gives false. Deletion works on the current remark, whereas the keep test takes
 * a record number and puts the caller's positions back before it returns.
 */
#include "tables/enseignement/Appreciations.h"

#include <cstring>

#include "store/Xi.h"
#include "tables/LienServeur.h"
#include "tables/ParametresBase.h"
#include "tables/enseignement/NumerosEnseignement.h"
#include "tables/enseignement/Services.h"
#include "tables/personnes/Classes.h"
#include "tables/personnes/Eleves.h"
#include "tables/personnes/NumerosTables.h"
#include "tables/viescolaire/RelationsClasseEleve.h"

bool (*ProcedureEleveAvecClasseSurPeriode)(uint32_t aEleve, TDateTime aDebut,
                                           TDateTime aFin) = [](uint32_t aEleve, TDateTime aDebut, TDateTime aFin) {
  return DerniereClasseDEleveSurPeriode(aEleve, aDebut, aFin) != 0;
};

namespace Appreciations_detail {
namespace DA = DispositionAppreciation;

// The walks name an index by number, counted from 2 in the order listed here: 3 is the service
// index, 4 is pupil then service. Inserting one in the middle would shift the later numbers. The
// text ends the image: a length byte and 255 characters from 28 reach 284.
TypeDescriptionTable Description() {
  using G = GenreChampImage;
  auto C = [](uint16_t o) { return TypeSegmentIndex{o, 4, &ComparaisonCardinaux}; };
  return {"TableAppreciation",
          NumeroTable::Appreciation,
          0x39,
          DA::Taille,
          284,
          {{G::Copie, DA::DrapeauA, 4, 1},
           {G::Lien, DA::Eleve, 8, 4, NumeroTable::Eleve, true},  // 0: a class remark
           {G::Lien, DA::Classe, 12, 4, NumeroTable::Classe},
           {G::Lien, DA::Service, 16, 4, NumeroTable::Service, true},  // 0: tied to no service
           {G::Lien, DA::Periode, 20, 4, NumeroTable::Periode},
           {G::Copie, DA::Genre, 24, 4},
           {G::Texte, DA::Contenu, 28, 255}},
          {{false,
            {{DA::DrapeauA, 1, &ComparaisonBooleens},
             C(DA::Eleve),
             C(DA::Classe),
             C(DA::Service),
             C(DA::Periode),
             {DA::Genre, 4, &ComparaisonEntiers}}},
           {false, {C(DA::Service)}},
           {false, {C(DA::Eleve), C(DA::Service)}}}};
}

}  // namespace Appreciations_detail

TUniteAppreciation UniteAppreciation(Appreciations_detail::Description());

bool TUniteAppreciation::VersEnregistrementFichier(uint8_t* aEnregistrement, uint8_t* aImage, int32_t aTag,
                                                   int32_t aMode) {
  // Mode 2 leaves the image untouched and still reports success.
  if (aMode == 2) return true;
  int32_t lGenre;
  std::memcpy(&lGenre, aEnregistrement + DispositionAppreciation::Genre, 4);
  const uint8_t lOctet = aEnregistrement[DispositionAppreciation::Contenu];
  // The base class writes the content as a text whatever the kind, so the correction by kind must
  // come after it.
  TUniteTable::VersEnregistrementFichier(aEnregistrement, aImage, aTag, aMode);
  if (lGenre == 8 || lGenre < 0 || lGenre > 9) {
    // Clears the length byte along with the 255 characters, so no part of the text stays in the
    // image for kind 8 or for a kind outside 0 to 9.
    std::memset(aImage + 28, 0, 256);
    if (lGenre == 8) aImage[28] = lOctet;
  }
  return true;
}

bool DetruireAppreciation() { return UniteAppreciation.Supprimer(CM_DETRUIRE_APPRECIATION); }

bool SupprimerAppreciation() {
  uint8_t* e = UniteAppreciation.Enregistrement();
  if (!e) return false;
  if (LienEstHorsModeExclusif()) return UniteAppreciation.Supprimer(CM_SUPPRIMER_APPRECIATION);
  // The destroy order runs nested inside the pushed delete order. Nothing returns between the push
  // and the pop, so the command stack stays balanced even when the record cannot be reached.
  EmpilerCommande(CM_SUPPRIMER_APPRECIATION);
  const uint32_t n = XiNumeroCourant(e);
  const bool r = n != 0 && UniteAppreciation.AllerA(n) && DetruireAppreciation();
  DepilerCommande();
  return r;
}

bool PourChaqueAppreciationDeService(TypeRappelTable aRappel, void* aDonnees) {
  const uint32_t s = UniteService.NumeroCourant();
  return s != 0 &&
         UniteAppreciation.PourChaqueAvecCle(3, {{DispositionAppreciation::Service, 4, s}}, aRappel, aDonnees);
}

bool PourChaqueAppreciationDEleve(TypeRappelTable aRappel, void* aDonnees) {
  namespace DA = DispositionAppreciation;
  const uint32_t e = UniteEleve.NumeroCourant();
  return e != 0 && UniteAppreciation.PourChaqueAvecCle(4, {{DA::Eleve, 4, e}, {DA::Service, 4, 0}}, aRappel, aDonnees);
}

bool PourChaqueAppreciationDeClasse(TypeRappelTable aRappel, void* aDonnees) {
  namespace DA = DispositionAppreciation;
  const uint32_t c = UniteClasse.NumeroCourant();
  if (c == 0) return false;
  // Searched from (flag A 0, pupil 0, class, service 0, period 1, kind 1); kept while pupil 0, class and service 0.
  uint8_t* b = UniteAppreciation.Enregistrement();
  // Numbers are gathered before the first callback, so a callback that deletes or moves the
  // current remark does not disturb the index walk.
  std::vector<uint32_t> lNumeros;
  XiSauverPosition(b);
  // The record buffer doubles as the search key; its former content comes back only with the
  // restored position at the end.
  std::memset(b, 0, DA::Taille);
  std::memcpy(b + DA::Classe, &c, 4);
  const uint32_t un = 1;
  std::memcpy(b + DA::Periode, &un, 4);
  std::memcpy(b + DA::Genre, &un, 4);
  XiChercher(b, 2);
  while (StatutXi > 0 && UniteAppreciation.Valeur32(DA::Eleve) == 0 && UniteAppreciation.Valeur32(DA::Classe) == c &&
         UniteAppreciation.Valeur32(DA::Service) == 0) {
    lNumeros.push_back(XiNumeroCourant(b));
    XiSuivant(b, 2);
  }
  bool r = false;
  for (uint32_t n : lNumeros)
    if (UniteAppreciation.AllerA(n) && (r = aRappel(aDonnees))) break;
  XiRestaurerPosition(b);
  return r;
}

bool AppreciationRetenue(uint32_t aAppreciation) {
  namespace DA = DispositionAppreciation;
  if (!UniteAppreciation.Existe()) return false;
  UniteAppreciation.EmpilerPosition();
  bool r = false;
  if (UniteAppreciation.AllerA(aAppreciation)) {
    const uint32_t lEleve = UniteAppreciation.Valeur32(DA::Eleve);
    if (lEleve == 0) {
      // A class remark tied to a service is kept only for kind 9; without a service any kind is
      // kept.
      r = UniteAppreciation.Valeur32(DA::Genre) == 9 || UniteAppreciation.Valeur32(DA::Service) == 0;
    } else if (UniteEleve.Existe()) {
      XiSauverPosition(UniteEleve.Handle());
      const TDateTime P = Parametres().PremiereDate;
      // The pupil must not be archived and must have a class at some time in the 365 days from the
      // first date, both ends included. A null hook means not kept.
      r = UniteEleve.AllerA(lEleve) && UniteEleve.Octet(DispositionEleve::Historique) == 0 &&
          ProcedureEleveAvecClasseSurPeriode && ProcedureEleveAvecClasseSurPeriode(lEleve, P, P + 364);
      XiRestaurerPosition(UniteEleve.Handle());
    }
  }
  UniteAppreciation.DepilerPosition();
  return r;
}
