/*
 * Describes five coefficient tables to the generic table engine and walks the records linked to
 * the current pupil, class or simulation. The public walks take the current record number of the
 * parent table and pass it, with a matching index, to one shared routine. That routine first
 * collects the record numbers, then loads each record and calls the callback, stopping at the
 * first true. The walked table gets its position back afterwards, so callers only need to make the
 * parent record current beforehand.
 */
#include "tables/references/Coefficients.h"

#include <cstring>
#include <vector>

#include "store/Xi.h"
#include "tables/personnes/NumerosTables.h"

namespace Coefficients_detail {
using G = GenreChampImage;
// Links are compared as 4-byte unsigned numbers, at their offset in the memory record.
constexpr TypeSegmentIndex Segment(uint16_t aOffset) { return {aOffset, 4, &ComparaisonCardinaux}; }

// Gives 0 when the table is unknown, does not exist or has no current record, and Parcourir then
// visits nothing.
uint32_t Courant(int16_t aTable)
{
  TUniteTable* u = UniteDeNumero(aTable);
  return (u && u->Existe()) ? XiNumeroCourant(u->Handle()) : 0;
}

// Records of aIndex whose link at aOffset is aCle (the rest of the key zero),
// collected before aRappel is called on each; aCharger loads a linked record first.
bool Parcourir(TUniteTable& aUnite, uint32_t aIndex, uint16_t aOffset, uint32_t aCle, TypeRappelTable aRappel,
               void* aDonnees, void (*aCharger)() = nullptr)
{
  uint8_t* e = aUnite.Enregistrement();
  // A key of 0 is refused because records without that link also hold 0 and would all match.
  // Returning before the position is pushed keeps push and pop paired.
  if (!e || aCle == 0) return false;
  aUnite.EmpilerPosition();
  // The search key is built in the table's own record buffer, hence the saved position. With the
  // other fields at zero, the key sorts before the other records with the same link: for class 5
  // in index 6, (5, 0, 0, 0) comes ahead of every subject.
  std::memset(e, 0, aUnite.Description().TailleMemoire);
  std::memcpy(e + aOffset, &aCle, 4);
  std::vector<uint32_t> lNumeros;
  XiChercher(e, aIndex);
  // Each search or step loads a record into the buffer, so the link can be compared there. Equal
  // links are adjacent in the index, and the first different one ends the run.
  while (StatutXi > 0 && aUnite.Valeur32(aOffset) == aCle) {
    lNumeros.push_back(XiNumeroCourant(e));
    XiSuivant(e, aIndex);
  }
  bool lResultat = false;
  for (uint32_t n : lNumeros) {
    // An earlier callback may have deleted this record; its number then no longer loads and is
    // skipped.
    if (!aUnite.AllerA(n)) continue;
    if (aCharger) aCharger();
    // The assignment is intended: the first true from the callback ends the walk and becomes the
    // result.
    if ((lResultat = aRappel(aDonnees))) break;
  }
  aUnite.DepilerPosition();
  return lResultat;
}
}  // namespace Coefficients_detail

// In the field lists here, the second offset is the memory offset less 4, as Genre at 8 in memory
// and 4 in the image; the two record sizes differ by the same 4.
TUniteTable UniteJeuCoefficient({"TableJeuCoefficient", NumeroTable::JeuCoefficient, 0x29, DispositionJeuCoefficient::Taille, 32,
                                 {{Coefficients_detail::G::Copie, DispositionJeuCoefficient::Genre, 4, 1},
                                  {Coefficients_detail::G::Lien, DispositionJeuCoefficient::Classe, 8, 4, NumeroTable::Classe},
                                  {Coefficients_detail::G::Lien, DispositionJeuCoefficient::Periode, 12, 4, NumeroTable::Periode},
                                  {Coefficients_detail::G::Texte, DispositionJeuCoefficient::Libelle, 16, 12}},
                                 {}});
// The first index listed in a description is number 2, the one the pupil walk asks for.
TUniteTable UniteRelationEleveJeuCoefficient(
    {"TableRelationEleveJeuCoefficient", NumeroTable::RelationEleveJeuCoefficient, 0x30,
     DispositionRelationEleveJeuCoefficient::Taille, 16,
     {{Coefficients_detail::G::Lien, DispositionRelationEleveJeuCoefficient::Eleve, 4, 4, NumeroTable::Eleve},
      {Coefficients_detail::G::Lien, DispositionRelationEleveJeuCoefficient::JeuCoefficient, 8, 4, NumeroTable::JeuCoefficient},
      {Coefficients_detail::G::Lien, DispositionRelationEleveJeuCoefficient::Periode, 12, 4, NumeroTable::Periode}},
     {{false, {Coefficients_detail::Segment(DispositionRelationEleveJeuCoefficient::Eleve)}}}});
TUniteTable UniteSimulation({"TableSimulation", NumeroTable::Simulation, 0x3B, DispositionSimulation::Taille, 28,
                             {{Coefficients_detail::G::Texte, DispositionSimulation::Libelle, 4, 12},
                              {Coefficients_detail::G::Lien, DispositionSimulation::Professeur, 20, 4, NumeroTable::Professeur},
                              {Coefficients_detail::G::Copie, DispositionSimulation::Drapeau, 24, 1}},
                             {}});
// Class comes before simulation in the key, so the links of one class are adjacent and can be
// walked; those of one simulation are scattered.
TUniteTable UniteRelationClasseSimulation(
    {"TableRelationClasseSimulation", NumeroTable::RelationClasseSimulation, 0x3D, DispositionRelationClasseSimulation::Taille,
     12,
     {{Coefficients_detail::G::Lien, DispositionRelationClasseSimulation::Simulation, 4, 4, NumeroTable::Simulation},
      {Coefficients_detail::G::Lien, DispositionRelationClasseSimulation::Classe, 8, 4, NumeroTable::Classe}},
     {{false,
       {Coefficients_detail::Segment(DispositionRelationClasseSimulation::Classe),
        Coefficients_detail::Segment(DispositionRelationClasseSimulation::Simulation)}}}});
TUniteTable UniteCoefficientGeneral([] {
  using namespace DispositionCoefficientGeneral;
  using Coefficients_detail::Segment;
  // This index fills places 2, 3 and 5. The walks select indexes by number, so removing a repeated
  // entry would shift 4 and 6.
  const TypeIndexTable lParMatiere{false, {Segment(Matiere)}};
  // 4 simulation then subject; 6 class then subject, coefficient set and simulation.
  return TypeDescriptionTable{
      "TableCoefficientGeneral", NumeroTable::CoefficientGeneral, 0x3C, Taille, 28,
      {{Coefficients_detail::G::Lien, Matiere, 4, 4, NumeroTable::Matiere},
       {Coefficients_detail::G::Lien, Simulation, 8, 4, NumeroTable::Simulation},
       {Coefficients_detail::G::Lien, JeuCoefficient, 12, 4, NumeroTable::JeuCoefficient},
       {Coefficients_detail::G::Lien, Classe, 16, 4, NumeroTable::Classe},
       {Coefficients_detail::G::Lien, Periode, 20, 4, NumeroTable::Periode},
       {Coefficients_detail::G::Copie, Valeur, 24, 2}},
      {lParMatiere, lParMatiere, {false, {Segment(Simulation), Segment(Matiere)}}, lParMatiere,
       {false, {Segment(Classe), Segment(Matiere), Segment(JeuCoefficient), Segment(Simulation)}}}};
}());

bool PourChaqueRelationEleveJeuCoefficientDEleve(TypeRappelTable aRappel, void* aDonnees)
{
  return Coefficients_detail::Parcourir(UniteRelationEleveJeuCoefficient, 2, DispositionRelationEleveJeuCoefficient::Eleve,
                                        Coefficients_detail::Courant(NumeroTable::Eleve), aRappel, aDonnees);
}

bool PourChaqueRelationClasseSimulationDeClasse(TypeRappelTable aRappel, void* aDonnees)
{
  // The loader follows the link of the relation just loaded, before the callback runs. It captures
  // nothing, as it must convert to a plain function pointer.
  return Coefficients_detail::Parcourir(
      UniteRelationClasseSimulation, 2, DispositionRelationClasseSimulation::Classe,
      Coefficients_detail::Courant(NumeroTable::Classe), aRappel, aDonnees,
      [] { UniteSimulation.AllerA(UniteRelationClasseSimulation.Valeur32(DispositionRelationClasseSimulation::Simulation)); });
}

bool PourChaqueCoefficientGeneralDeClasse(TypeRappelTable aRappel, void* aDonnees)
{
  return Coefficients_detail::Parcourir(UniteCoefficientGeneral, 6, DispositionCoefficientGeneral::Classe,
                                        Coefficients_detail::Courant(NumeroTable::Classe), aRappel, aDonnees);
}

bool PourChaqueCoefficientGeneralDeSimulation(TypeRappelTable aRappel, void* aDonnees)
{
  return Coefficients_detail::Parcourir(UniteCoefficientGeneral, 4, DispositionCoefficientGeneral::Simulation,
                                        Coefficients_detail::Courant(NumeroTable::Simulation), aRappel, aDonnees);
}
