/*
 * Describes the tables around the subjects to the common table code, and adds the creation of a
 * sub-subject and two walks. Records hold links as record numbers, while a creation request
 * carries the subject's ident, so RequeteCreation converts between them. Both walks start from the
 * current subject or pupil, which the caller must position first. They gather matching record
 * numbers through an index, then visit them until the callback returns true, and restore the
 * positions they moved.
 */
#include "tables/references/Matieres.h"

#include <cstring>

#include "store/Xi.h"
#include "tables/LienServeur.h"
#include "tables/personnes/NumerosTables.h"

namespace Matieres_detail {
using G = GenreChampImage;
// Each field gives its record offset, then its image offset, then its length. Here the image lies
// 4 bytes lower than the record: the label is at 12 in the record and 8 in the image. A text takes
// one length byte more than its length, so the label fills 12 to 32, the flag sits at 33, and the
// index compares 21 bytes. That index is number 2, and its order of subject, flag, label is what
// PourChaqueSousMatiereDeMatiere relies on.
TypeDescriptionTable DescriptionSousMatiere()
{
  using namespace DispositionSousMatiere;
  return {"TableSousMatiere", NumeroTable::SousMatiere, 0x18, Taille, 32,
          {{G::Lien, Matiere, 4, 4, NumeroTable::Matiere}, {G::Texte, Libelle, 8, 20}, {G::Copie, Drapeau, 29, 1}},
          {{false,
            {{Matiere, 4, &ComparaisonCardinaux}, {Drapeau, 1, &ComparaisonCaracteres}, {Libelle, 21, &ComparaisonString}}}}};
}

// Record numbers of aUnite's index aIndex from the key already in its buffer, while aGarder accepts them.
template <typename F>
std::vector<uint32_t> Collecter(TUniteTable& aUnite, uint32_t aIndex, F aGarder)
{
  std::vector<uint32_t> r;
  // The table's single record buffer is both the search key and the place where found records
  // arrive, so aGarder must compare with values saved outside it.
  uint8_t* e = aUnite.Enregistrement();
  XiChercher(e, aIndex);
  // The status is tested before the buffer is looked at, so a search or step that finds nothing
  // ends the loop, possibly with an empty result.
  while (StatutXi > 0 && aGarder(e)) {
    r.push_back(XiNumeroCourant(e));
    XiSuivant(e, aIndex);
  }
  return r;
}
}  // namespace Matieres_detail

TUniteSousMatiere::TUniteSousMatiere() : TUniteTable(Matieres_detail::DescriptionSousMatiere()) {}
TUniteSousMatiere UniteSousMatiere;

TUniteTable UniteRelationMatiereEleve(
    {"TableRelationMatiereEleve", NumeroTable::RelationMatiereEleve, 0x2C, DispositionRelationMatiereEleve::Taille, 20,
     {{Matieres_detail::G::Copie, DispositionRelationMatiereEleve::Genre, 4, 1},
      {Matieres_detail::G::Lien, DispositionRelationMatiereEleve::Matiere, 8, 4, NumeroTable::Matiere},
      {Matieres_detail::G::Lien, DispositionRelationMatiereEleve::Eleve, 12, 4, NumeroTable::Eleve},
      {Matieres_detail::G::Copie, DispositionRelationMatiereEleve::Numero, 16, 4}},
     // 2 by subject; 3 kind, pupil, number.
     {{false, {{DispositionRelationMatiereEleve::Matiere, 4, &ComparaisonCardinaux}}},
      {false,
       {{DispositionRelationMatiereEleve::Genre, 1, &ComparaisonCaracteres},
        {DispositionRelationMatiereEleve::Eleve, 4, &ComparaisonCardinaux},
        {DispositionRelationMatiereEleve::Numero, 4, &ComparaisonCardinaux}}}}});
// Code starts at 8 and takes 1 + 6 bytes, so Code2 starts at 15; changing a text length moves all
// the offsets after it.
TUniteTable UniteMEF({"TableMEF", NumeroTable::MEF, 0x1C, DispositionMEF::Taille, 60,
                      {{Matieres_detail::G::Texte, DispositionMEF::Code, 4, 6},
                       {Matieres_detail::G::Texte, DispositionMEF::Code2, 11, 6},
                       {Matieres_detail::G::Texte, DispositionMEF::Libelle, 18, 40}},
                      {}});
TUniteTable UniteRelationMatiereMEF({"TableRelationMatiereMEF", NumeroTable::RelationMatiereMEF, 0x1E,
                                     DispositionRelationMatiereMEF::Taille, 16,
                                     {{Matieres_detail::G::Lien, DispositionRelationMatiereMEF::Matiere, 4, 4, NumeroTable::Matiere},
                                      {Matieres_detail::G::Lien, DispositionRelationMatiereMEF::MEF, 8, 4, NumeroTable::MEF},
                                      {Matieres_detail::G::Copie, DispositionRelationMatiereMEF::Drapeau, 12, 1}},
                                     {}});
TUniteTable UniteRelationClasseMEF({"TableRelationClasseMEF", NumeroTable::RelationClasseMEF, 0x1D,
                                    DispositionRelationClasseMEF::Taille, 12,
                                    {{Matieres_detail::G::Lien, DispositionRelationClasseMEF::Classe, 4, 4, NumeroTable::Classe},
                                     {Matieres_detail::G::Lien, DispositionRelationClasseMEF::MEF, 8, 4, NumeroTable::MEF}},
                                    {}});
TUniteTable UniteSurMatiere({"TableSurMatiere", NumeroTable::SurMatiere, 0x16, DispositionSurMatiere::Taille, 20,
                             {{Matieres_detail::G::Texte, DispositionSurMatiere::Libelle, 4, 12}},
                             {}});
// Built in a lambda because PositionsSurPileXi has to be set on the description before the table
// is constructed from it.
TUniteTable UniteFiliere([] {
  TypeDescriptionTable d{"TableFiliere", NumeroTable::Filiere, 0x6A, DispositionFiliere::Taille, 32,
                         {{Matieres_detail::G::Copie, DispositionFiliere::Genre, 4, 1},
                          {Matieres_detail::G::Texte, DispositionFiliere::Libelle, 5, 12},
                          {Matieres_detail::G::Copie, DispositionFiliere::Valeur1, 24, 8}},
                         {}};
  d.PositionsSurPileXi = true;
  return d;
}());
TUniteTable UniteCorrespondanceMetaMatiere({"TableCorrespondanceMetaMatiere", NumeroTable::CorrespondanceMetaMatiere, 0x66,
                                            DispositionCorrespondanceMetaMatiere::Taille, 120,
                                            {{Matieres_detail::G::Texte, DispositionCorrespondanceMetaMatiere::Nom1, 4, 30},
                                             {Matieres_detail::G::Texte, DispositionCorrespondanceMetaMatiere::Nom2, 35, 30},
                                             {Matieres_detail::G::Texte, DispositionCorrespondanceMetaMatiere::Texte, 66, 50}},
                                            {}});

// Layout: ident in bytes 0 to 3, label length in 4, characters from 5 to 24, then three zero
// bytes. The ident stays 0 when the subject table or the record cannot be reached.
std::vector<uint8_t> TUniteSousMatiere::RequeteCreation(const uint8_t* aEnregistrement)
{
  using namespace DispositionSousMatiere;
  std::vector<uint8_t> r(28, 0);
  uint32_t lIdent = 0;
  if (TUniteTable* m = UniteDeNumero(NumeroTable::Matiere)) {
    // Reading the ident means moving the subject table, so its position is saved and restored
    // around the lookup.
    m->EmpilerPosition();
    if (m->AllerA(LireChamp32(aEnregistrement + Matiere))) lIdent = m->Ident();
    m->DepilerPosition();
  }
  std::memcpy(r.data(), &lIdent, 4);
  // The length byte is capped at 20 so that the copy stays inside the 28 bytes.
  const uint8_t n = std::min<uint8_t>(aEnregistrement[Libelle], 20);
  r[4] = n;
  std::memcpy(r.data() + 5, aEnregistrement + Libelle + 1, n);
  return r;
}

bool TrouverSousMatiere(uint32_t aIdent) { return UniteSousMatiere.Trouver(aIdent); }

bool CreerSousMatiere(uint32_t aMatiere, const std::string& aLibelle)
{
  using namespace DispositionSousMatiere;
  if (!UniteSousMatiere.Existe()) return false;
  // True means that the creation goes through the server.
  if (!LienEstHorsModeExclusif()) {
    // Here the subject must exist (the server checks its own).
    TUniteTable* m = UniteDeNumero(NumeroTable::Matiere);
    if (!m || !m->Existe()) return false;
    m->EmpilerPosition();
    const bool lExiste = m->AllerA(aMatiere);
    m->DepilerPosition();
    if (!lExiste) return false;
  }
  // Zeroing leaves the flag at 0, which makes the new sub-subject visible to
  // PourChaqueSousMatiereDeMatiere.
  std::vector<uint8_t> e(Taille, 0);
  std::memcpy(e.data() + Matiere, &aMatiere, 4);
  // A label of 25 characters is stored as length byte 20 followed by its first 20 characters.
  const std::string lLibelle = aLibelle.substr(0, 20);
  e[Libelle] = static_cast<uint8_t>(lLibelle.size());
  std::memcpy(e.data() + Libelle + 1, lLibelle.data(), lLibelle.size());
  return UniteSousMatiere.Creer(CM_CREER_SOUSMATIERE, e.data());
}

bool PourChaqueSousMatiereDeMatiere(TypeRappelTable aRappel, void* aDonnees)
{
  using namespace DispositionSousMatiere;
  TUniteTable* m = UniteDeNumero(NumeroTable::Matiere);
  uint8_t* e = UniteSousMatiere.Enregistrement();
  if (!e || !m || !m->Existe()) return false;
  // The number is copied out because it serves both as the key and as the end test; 0 means that
  // no subject is current. These refusals come before the position is pushed, so there is nothing
  // to undo.
  const uint32_t lMatiere = XiNumeroCourant(m->Handle());
  if (lMatiere == 0) return false;
  UniteSousMatiere.EmpilerPosition();
  // A zero flag and an empty label place the key ahead of all the unflagged sub-subjects of this
  // subject.
  std::memset(e, 0, Taille);
  std::memcpy(e + Matiere, &lMatiere, 4);
  // Index 2 sorts flagged records after unflagged ones, so stopping at the first flag misses no
  // unflagged one. With "a", "d" and a flagged "c" under one subject, "a" and "d" are kept and "c"
  // ends the collection.
  const auto lNumeros = Matieres_detail::Collecter(
      UniteSousMatiere, 2, [&](const uint8_t* r) { return LireChamp32(r + Matiere) == lMatiere && r[Drapeau] == 0; });
  bool lResultat = false;
  // The numbers are already gathered, so a callback may move this table without disturbing the
  // walk. A number that can no longer be reached is skipped.
  for (uint32_t n : lNumeros)
    if (UniteSousMatiere.AllerA(n) && (lResultat = aRappel(aDonnees))) break;
  UniteSousMatiere.DepilerPosition();
  return lResultat;
}

bool PourChaqueRelationMatiereEleveDEleve(TypeRappelTable aRappel, void* aDonnees, uint8_t aGenre)
{
  using namespace DispositionRelationMatiereEleve;
  TUniteTable* lEleves = UniteDeNumero(NumeroTable::Eleve);
  TUniteTable* m = UniteDeNumero(NumeroTable::Matiere);
  uint8_t* e = UniteRelationMatiereEleve.Enregistrement();
  if (!e || !lEleves || !lEleves->Existe()) return false;
  const uint32_t lEleve = XiNumeroCourant(lEleves->Handle());
  if (lEleve == 0) return false;
  // The subject table is optional: without it the links are still walked, but no subject is made
  // current.
  if (m) m->EmpilerPosition();
  UniteRelationMatiereEleve.EmpilerPosition();
  std::memset(e, 0, Taille);
  e[Genre] = aGenre;
  std::memcpy(e + Eleve, &lEleve, 4);
  // In index 3, kind and pupil come before the number, so the wanted links are contiguous and come
  // out in number order.
  const auto lNumeros = Matieres_detail::Collecter(UniteRelationMatiereEleve, 3, [&](const uint8_t* r) {
    return r[Genre] == aGenre && LireChamp32(r + Eleve) == lEleve;
  });
  bool lResultat = false;
  for (uint32_t n : lNumeros) {
    if (!UniteRelationMatiereEleve.AllerA(n)) continue;
    // The result is not checked: the callback runs even when the linked subject cannot be reached.
    if (m) m->AllerA(UniteRelationMatiereEleve.Valeur32(Matiere));
    if ((lResultat = aRappel(aDonnees))) break;
  }
  UniteRelationMatiereEleve.DepilerPosition();
  if (m) m->DepilerPosition();
  return lResultat;
}
