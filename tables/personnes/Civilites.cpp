/*
 * Describes three reference tables by the place of their texts in the file image and in the memory
 * record, and builds display texts from whichever record is current. Callers must move to the
 * wanted record first.
 */
#include "tables/personnes/Civilites.h"

#include "tables/personnes/NumerosTables.h"

TUniteTable UniteCivilite({"TableCivilite", NumeroTable::Civilite, 0x0C, DispositionCivilite::Taille, 28,
                           {{GenreChampImage::Texte, DispositionCivilite::Texte, 4, 20}}, {}});

TUniteTable UniteSituation({"TableSituation", NumeroTable::Situation, 0x25, DispositionSituation::Taille, 52,
                            {{GenreChampImage::Texte, DispositionSituation::Code, 4, 4},
                             {GenreChampImage::Texte, DispositionSituation::Libelle, 9, 40}},
                            {}});

// Each text takes one byte more than its length: 4 + 8 + 1 = 13, 13 + 6 + 1 = 20, 20 + 30 + 1 =
// 51. Memory offsets are 4 higher.
TUniteTable UniteEtablissement({"TableEtablissement", NumeroTable::Etablissement, 0x1F, DispositionEtablissement::Taille,
                                84,
                                {{GenreChampImage::Texte, DispositionEtablissement::Code, 4, 8},
                                 {GenreChampImage::Texte, DispositionEtablissement::Sigle, 13, 6},
                                 {GenreChampImage::Texte, DispositionEtablissement::Nom, 20, 30},
                                 {GenreChampImage::Texte, DispositionEtablissement::Ville, 51, 30}},
                                {}});

std::string TexteCivilite() { return UniteCivilite.Texte(DispositionCivilite::Texte, 20); }

void LibelleEtablissement(bool aAvecCode, std::string& aTexte)
{
  using namespace DispositionEtablissement;
  // Cleared before the table test so that no earlier text of the caller survives.
  aTexte.clear();
  if (!UniteEtablissement.Existe()) return;
  const std::string lCode = UniteEtablissement.Texte(Code, 8), lSigle = UniteEtablissement.Texte(Sigle, 6),
                    lVille = UniteEtablissement.Texte(Ville, 30);
  // Each separator goes with its optional part: 12, LYC, Hugo and Lyon give "12 - LYC Hugo -
  // Lyon", and a name alone gives "Hugo".
  if (aAvecCode && !lCode.empty()) aTexte += lCode + " - ";
  if (!lSigle.empty()) aTexte += lSigle + " ";
  aTexte += UniteEtablissement.Texte(Nom, 30);
  if (!lVille.empty()) aTexte += " - " + lVille;
}
