// The popup list's kinds filled from the tables, as the unit list registers
// them: for each kind a few records put in out of name order, the popup
// prepared, and the shown rows read back in the list's order.
#include "tables/RemplissagesTables.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/Forms.h"
#include "store/Xi.h"
#include "tables/TablesInternet.h"
#include "tables/enseignement/Examens.h"
#include "tables/enseignement/Matieres.h"
#include "tables/personnes/Classes.h"
#include "tables/personnes/MaitresDeStage.h"
#include "tables/personnes/Professeurs.h"
#include "tables/personnes/Responsables.h"
#include "tables/references/Discipline.h"
#include "tables/references/Enumerations.h"
#include "tables/references/Matieres.h"
#include "tables/references/Motifs.h"
#include "tables/references/Niveaux.h"
#include "tables/references/Orientations.h"
#include "tables/references/TablesPortees.h"
#include "tables/testsupport/RemplirTable.h"
#include "ui/EcnSelection.h"

namespace RemplissagesTables_test_detail {
// Records named aNoms at aOffset (idents 101, 102, ...); record numbers 1, 2, ...
void Nommes(TUniteTable& u, uint16_t aOffset, const std::vector<std::string>& aNoms,
            const std::function<void(std::vector<uint8_t>&, size_t)>& aAutre = {}) {
  u.CreerTable();
  for (size_t i = 0; i < aNoms.size(); ++i) {
    std::vector<uint8_t> e(u.Description().TailleMemoire, 0);
    EcrireTexte(e, aOffset, aNoms[i]);
    if (aAutre) aAutre(e, i);
    ASSERT_EQ(InsererEnregistrement(u, static_cast<uint32_t>(101 + i), e), i + 1);
  }
}
// Record 1 is the reserved first record; the others out of name order.
const std::vector<std::string> Noms = {"ZETA", "CHARLIE", "ALPHA", "BRAVO"};

struct Cas {
  uint8_t Genre;
  bool Vide;  // the popup offers the empty choice
  std::function<void()> Preparer;
  std::vector<TUniteTable*> Tables;
  std::vector<int32_t> Numeros;  // the shown rows' record numbers (codes), in list order
};

std::vector<int32_t> LignesAffichees() {
  std::vector<int32_t> r;
  for (int32_t i = 1; i <= NombreLignesVisibles(); ++i)
    if (PositionnerLigneSelection(i)) r.push_back(TableSelection->Numero);
  return r;
}
}  // namespace RemplissagesTables_test_detail

using namespace RemplissagesTables_test_detail;

TEST(RemplissagesTables, EachKindListsItsRecordsInItsIndexOrder) {
  AssurerApplicationGraphique();
  namespace PR = DispositionPersonneResponsable;
  const std::vector<Cas> lCas = {
      // Levels: record order shown by code; the reserved first level only with the empty choice.
      {1, false, [] { Nommes(UniteNiveau, DispositionNiveau::Code, Noms); }, {&UniteNiveau}, {3, 4, 2}},
      {1, true, [] { Nommes(UniteNiveau, DispositionNiveau::Code, Noms); }, {&UniteNiveau}, {3, 4, 2, 1}},
      {6,
       false,
       [] { Nommes(UniteMetaMatiere, DispositionMetaMatiere::Nom, Noms); },
       {&UniteMetaMatiere},
       {3, 4, 2, 1}},
      {16, false, [] { Nommes(UniteEntreprise, DispositionEntreprise::Nom, Noms); }, {&UniteEntreprise}, {3, 4, 2}},
      // Families and agents: the empty choice first, then every record.
      {24, false, [] { Nommes(UniteFamille, DispositionFamille::Nom, Noms); }, {&UniteFamille}, {0, 3, 4, 2, 1}},
      {29,
       false,
       [] { Nommes(UniteRegimeEleve, DispositionRegimeEleve::Nom, Noms); },
       {&UniteRegimeEleve},
       {3, 4, 2, 1}},
      {32, false, [] { Nommes(UniteAgent, DispositionAgent::Nom, Noms); }, {&UniteAgent}, {0, 3, 4, 2, 1}},
      // Selectable agents (CHARLIE, ALPHA) come first in index 6; the walk stops at the others.
      {33,
       false,
       [] {
         Nommes(UniteAgent, DispositionAgent::Nom, Noms,
                [](std::vector<uint8_t>& e, size_t i) { e[DispositionAgent::Selectionnable] = i == 1 || i == 2; });
       },
       {&UniteAgent},
       {0, 3, 2}},
      {41,
       false,
       [] { Nommes(UniteAutorisationProfesseur, DispositionAutorisationProfesseur::Nom, Noms); },
       {&UniteAutorisationProfesseur},
       {3, 4, 2, 1}},
      {44,
       false,
       [] { Nommes(UniteNatureSanction, DispositionNature::Nom, Noms); },
       {&UniteNatureSanction},
       {3, 4, 2, 1}},
      {45,
       false,
       [] { Nommes(UniteNaturePunition, DispositionNature::Nom, Noms); },
       {&UniteNaturePunition},
       {3, 4, 2, 1}},
      {46,
       false,
       [] { Nommes(UniteInternetCategorie, DispositionInternetCategorie::Nom1, Noms); },
       {&UniteInternetCategorie},
       {3, 4, 2, 1}},
      // Guardians with a name, by their names; one without any is left out.
      {42,
       false,
       [] {
         Nommes(UniteResponsable, DispositionResponsable::Champ(1, PR::Nom), {"", "DURAND", "BERNARD"});
       },
       {&UniteResponsable},
       {0, 3, 2}},
      // Exams by code: a header for each new name, then its exams.
      {2,
       false,
       [] {
         Nommes(UniteExamenScolaire, DispositionExamenScolaire::Code, {"E2", "E1", "E3"},
                [](std::vector<uint8_t>& e, size_t i) {
                  EcrireTexte(e, DispositionExamenScolaire::Nom, i == 1 ? "BAC" : "BREVET");
                });
       },
       {&UniteExamenScolaire},
       {2, 2, 1, 1, 3}},
      // Double texts: the empty choice and one closed header per kind.
      {3,
       false,
       [] {
         Nommes(UniteTexteDouble, DispositionTexteDouble::Texte1, {"B", "A", "C"},
                [](std::vector<uint8_t>& e, size_t i) { e[DispositionTexteDouble::Drapeau1] = i == 1 ? 1 : 2; });
       },
       {&UniteTexteDouble},
       {0, 1, 2}},
      // Teachers of a class without services: every teacher but the reserved one.
      {10,
       false,
       [] {
         Nommes(UniteProfesseur, DispositionProfesseur::Nom, Noms);
         UniteClasse.CreerTable();
       },
       {&UniteProfesseur, &UniteClasse},
       {3, 4, 2}},
      // The orientations of the current level (record 2), by code.
      {31,
       false,
       [] {
         Nommes(UniteNiveau, DispositionNiveau::Code, {"6EME", "5EME"});
         Nommes(UniteOrientation, DispositionOrientation::Code, Noms);
         UniteRelationOrientationNiveau.CreerTable();
         namespace R = DispositionRelationOrientationNiveau;
         for (auto [n, o] : {std::pair{2u, 2u}, {1u, 4u}, {2u, 3u}}) {
           std::vector<uint8_t> e(R::Taille, 0);
           EcrireU32(e, R::Niveau, n);
           EcrireU32(e, R::Orientation, o);
           InsererEnregistrement(UniteRelationOrientationNiveau, 200 + o, e);
         }
         UniteNiveau.AllerA(2);
       },
       {&UniteNiveau, &UniteOrientation, &UniteRelationOrientationNiveau},
       {0, 3, 2}},
      // The specialities of the current orientation (record 1), by name.
      {34,
       false,
       [] {
         Nommes(UniteOrientation, DispositionOrientation::Code, {"GT", "PRO"});
         Nommes(UniteSpecialite, DispositionSpecialite::Nom, Noms, [](std::vector<uint8_t>& e, size_t i) {
           EcrireU32(e, DispositionSpecialite::Orientation, i == 3 ? 2 : 1);
         });
         UniteOrientation.AllerA(1);
       },
       {&UniteOrientation, &UniteSpecialite},
       {0, 3, 2, 1}},
      // The sub-subjects of the current subject (record 1), by name.
      {7,
       false,
       [] {
         Nommes(UniteMatiere, DispositionMatiere::Code, {"MATHS", "FRANCAIS"});
         Nommes(UniteSousMatiere, DispositionSousMatiere::Libelle, Noms, [](std::vector<uint8_t>& e, size_t i) {
           EcrireU32(e, DispositionSousMatiere::Matiere, i == 2 ? 2 : 1);
         });
         UniteMatiere.AllerA(1);
       },
       {&UniteMatiere, &UniteSousMatiere},
       {4, 2, 1}},
      {36, false, [] {}, {}, {0, 1, 2, 3}},
      {47, false, [] {}, {}, {1000, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 1001, 11, 1002, 13}},
      {48, false, [] {}, {}, {1000, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12}},
      {50, false, [] {}, {}, {1000, 11}},
      {51, false, [] {}, {}, {1000, 13}},
  };
  // The kinds' filters as at the program's start.
  const auto lOptions = OptionsGenreSelection;
  OptionsGenreSelection[10] = {};
  for (const Cas& c : lCas) {
    c.Preparer();
    PreparerSelection(c.Genre, 0, c.Vide, false);
    EXPECT_EQ(LignesAffichees(), c.Numeros)
        << "kind " << static_cast<int>(c.Genre) << (c.Vide ? " with" : " without") << " the empty choice";
    for (TUniteTable* u : c.Tables) u->LibererTable();
  }
  OptionsGenreSelection = lOptions;
  LibererSelection();
}
