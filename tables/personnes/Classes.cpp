/*
 * Describes the class table and works on its current record: default values, period dates, marks,
 * main teachers, and callbacks that gather classes during a walk. The functions share one record
 * buffer, so those that look up another class push the position first and pop it before returning.
 * Searches and walks name their index by number, which ties them to the order of the index list in
 * the table's description.
 */
#include "tables/personnes/Classes.h"

#include <cstring>
#include <set>
#include <vector>

#include "store/Xi.h"
#include "tables/ParametresBase.h"
#include "tables/enseignement/Groupes.h"
#include "tables/personnes/Eleves.h"
#include "tables/personnes/NumerosTables.h"
#include "tables/personnes/Professeurs.h"
#include "tables/viescolaire/RelationsClasseEleve.h"

namespace Classes_detail {
constexpr int16_t NumeroNiveau = 1;

// Indexes are numbered from 2 in list order. Inserting one in the middle would shift the numbers
// 2, 3, 4 and 6 used further down.
TypeDescriptionTable Description() {
  using namespace DispositionClasse;
  using G = GenreChampImage;
  auto M = [](uint16_t aImage) { return static_cast<uint16_t>(aImage + 4); };
  return {
      "TableClasse",
      NumeroTable::Classe,
      0x13,
      Taille,
      184,
      {{G::Copie, M(4), 4, 2},
       {G::Texte, M(6), 6, 30},
       {G::Copie, M(37), 37, 1},
       {G::Lien, M(40), 40, 4, NumeroNiveau},
       {G::Lien, M(44), 44, 4, NumeroTable::Professeur},
       {G::Lien, M(48), 48, 4, NumeroTable::Professeur},
       {G::Copie, M(52), 52, 1},
       {G::Copie, M(56), 56, 25},
       {G::Lien, M(84), 84, 4, NumeroTable::ExamenScolaire},
       {G::Copie, M(96), 96, 51},
       {G::Copie, M(152), 152, 27}},
      // 2 listing order (name); 3 mark, flag V, name; 4 teacher 1; 5 level; 6 teacher 2.
      {{false, {{Nom, 31, &ComparaisonString}}},
       {false, {{Marque, 1, &ComparaisonBooleens}, {DrapeauV, 1, &ComparaisonBooleens}, {Nom, 31, &ComparaisonString}}},
       {false, {{ProfesseurPrincipal1, 4, &ComparaisonCardinaux}}},
       {false, {{Niveau, 4, &ComparaisonCardinaux}}},
       {false, {{ProfesseurPrincipal2, 4, &ComparaisonCardinaux}}}}};
}

// The cast is unchecked: the callbacks that come here must be given a TypeLongSet.
void Ajouter(void* aEnsemble, uint32_t aValeur) { LongSetAjouter(aValeur, *static_cast<TypeLongSet*>(aEnsemble)); }
}  // namespace Classes_detail

TUniteClasse UniteClasse(Classes_detail::Description());

// Outside teacher-file mode the flag is left as it is. It is part of the key of index 3, so its
// value also decides the place of the class there.
void TUniteClasse::AvantEcritureListee() {
  if (!ModeFichierProfesseur) return;
  uint8_t* e = Enregistrement();
  e[DispositionClasse::DrapeauV] = e[DispositionClasse::Masquee] ? 0 : 1;
}

// A result of 0 means no date for that period. Kind 1 reads entries 0 to 2 of the table; kind 2
// has no date for period 1 and reads entries 3 and 4 for periods 2 and 3; kind 3 has only period
// 3, 364 days after the first date. An unknown kind or a number outside 1 to 3 gives the first
// date, not 0.
TDateTime DatePeriodeParDefaut(uint8_t aGenre, int32_t aNumero) {
  const TypeParametresBase& p = Parametres();
  if (aNumero >= 1 && aNumero <= 3) {
    switch (aGenre) {
      case 1:
        return p.TableauDate[static_cast<size_t>(aNumero - 1)];
      case 2:
        return aNumero == 1 ? 0 : p.TableauDate[static_cast<size_t>(aNumero + 1)];
      case 3:
        return aNumero == 3 ? p.PremiereDate + 364 : 0;
      default:
        break;
    }
  }
  return p.PremiereDate;
}

void InitialiserDatesPeriodesClasse(uint8_t* aEnregistrement) {
  using namespace DispositionClasse;
  for (int32_t n = 1; n <= 3; ++n) {
    const TDateTime d = DatePeriodeParDefaut(aEnregistrement[GenreNotation], n);
    // Copied as bytes because a field inside a byte record need not be aligned for a TDateTime.
    std::memcpy(aEnregistrement + DatesPeriodes + 8 * (n - 1), &d, 8);
    aEnregistrement[DrapeauxDatesPeriodes + n - 1] = d != 0 ? 1 : 0;
  }
}

// The buffer must hold at least Taille bytes, and all its previous content is lost.
void InitialiserClasse(uint8_t* aEnregistrement) {
  using namespace DispositionClasse;
  std::memset(aEnregistrement, 0, Taille);
  aEnregistrement[DrapeauV] = 1;
  aEnregistrement[Marque] = 1;
  aEnregistrement[GenreNotation] = GenreNotationParDefaut;
  // Must come after the kind is set, since the default dates are chosen from it.
  InitialiserDatesPeriodesClasse(aEnregistrement);
}

bool ClasseMasquee() { return UniteClasse.Octet(DispositionClasse::Masquee) != 0; }

bool DefinirMarqueClasse(uint8_t aValeur) {
  uint8_t* e = UniteClasse.Enregistrement();
  // Record number 0 means that no class is current, so there is nothing to modify.
  if (!e || XiNumeroCourant(e) == 0) return false;
  e[DispositionClasse::Marque] = aValeur;
  XiModifier(e);
  return StatutXi == XI_AUCUN;
}

bool DefinirMarqueClasseDe(uint32_t aClasse, uint8_t aValeur) {
  if (!UniteClasse.Existe()) return false;
  UniteClasse.EmpilerPosition();
  // The result is taken before the position is popped, and the pop also runs when the class is not
  // found.
  const bool r = UniteClasse.AllerA(aClasse) && DefinirMarqueClasse(aValeur);
  UniteClasse.DepilerPosition();
  return r;
}

// Searches index 3 for the lowest key with mark 1, the other key parts being zero. Position 6
// gives 4; when the status is not positive, a count of 10 gives 9. Without a record buffer the
// result is -1.
int32_t NombreClassesAvantMarquees() {
  using namespace DispositionClasse;
  uint8_t* e = UniteClasse.Enregistrement();
  if (!e) return -1;
  // Pushed before the buffer is cleared, because the buffer itself serves as the search key.
  UniteClasse.EmpilerPosition();
  std::memset(e, 0, Taille);
  e[Marque] = 1;
  const uint32_t lPosition = XiChercher(e, 3);
  const int32_t r = StatutXi > 0 ? static_cast<int32_t>(lPosition) - 2 : static_cast<int32_t>(UniteClasse.Nombre()) - 1;
  UniteClasse.DepilerPosition();
  return r;
}

bool PourChaqueClasseDeProfesseurPrincipal(TypeRappelTable aRappel, void* aDonnees) {
  uint8_t* e = UniteClasse.Enregistrement();
  const uint32_t lProfesseur = UniteProfesseur.NumeroCourant();
  if (!e || lProfesseur == 0) return false;
  InitialiserClasse(e);
  // A true result ends the work here and skips the second teacher's index. A class that has the
  // same teacher in both fields is visited twice.
  if (UniteClasse.PourChaqueDe(4, DispositionClasse::ProfesseurPrincipal1, lProfesseur, aRappel, aDonnees)) return true;
  // The first walk used the same buffer, so it is reset before the second key is set.
  InitialiserClasse(e);
  return UniteClasse.PourChaqueDe(6, DispositionClasse::ProfesseurPrincipal2, lProfesseur, aRappel, aDonnees);
}

bool EstProfesseurPrincipalDeClasseCourante(uint32_t aProfesseur) {
  // Without the test for 0, teacher 0 would match any class with an empty teacher field.
  return aProfesseur != 0 && (UniteClasse.Valeur32(DispositionClasse::ProfesseurPrincipal1) == aProfesseur ||
                              UniteClasse.Valeur32(DispositionClasse::ProfesseurPrincipal2) == aProfesseur);
}

bool EstProfesseurPrincipalDeClasse(uint32_t aProfesseur, uint32_t aClasse) {
  if (!UniteClasse.Existe()) return false;
  UniteClasse.EmpilerPosition();
  const bool r = UniteClasse.AllerA(aClasse) && EstProfesseurPrincipalDeClasseCourante(aProfesseur);
  UniteClasse.DepilerPosition();
  return r;
}

bool AjouterIdentClasse(void* aEnsemble) {
  // Returns false so that the walk goes on to the next class, as do the next two callbacks.
  Classes_detail::Ajouter(aEnsemble, UniteClasse.Ident());
  return false;
}

bool AjouterNumeroClasse(void* aEnsemble) {
  Classes_detail::Ajouter(aEnsemble, XiNumeroCourant(UniteClasse.Handle()));
  return false;
}

bool AjouterPositionClasse(void* aEnsemble) {
  // This is a place in the name order, which can shift when classes are added or renamed, unlike
  // the ident.
  Classes_detail::Ajouter(aEnsemble, XiPosition(UniteClasse.Handle(), 2));
  return false;
}

// Premier must be true before the walk. Levels 5, 5 leave 5; levels 5, 6 leave 0 and return true,
// as one difference settles the answer. A level of 0 can also mean that the classes share 0.
bool NiveauCommunClasse(void* aNiveau) {
  auto* n = static_cast<TypeNiveauCommun*>(aNiveau);
  const uint32_t lNiveau = UniteClasse.Valeur32(DispositionClasse::Niveau);
  if (n->Premier) {
    n->Premier = false;
    n->Niveau = lNiveau;
    return false;
  }
  if (lNiveau == n->Niveau) return false;
  n->Niveau = 0;
  return true;
}
