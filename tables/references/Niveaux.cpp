/*
 * Defines the level table and the guidance tables around it, with the searches, walks and labels
 * built on them. The functions share state through the global units: a search writes its key into
 * a unit's own record buffer, runs on index 2 and leaves the found record current, and a walk
 * starts from the current level or orientation. Callers must therefore place the parent table
 * first. The labels that have to visit another table push its position and pop it afterwards, so
 * the caller's place is kept.
 */
#include "tables/references/Niveaux.h"

#include <cstring>
#include <vector>

#include "store/Xi.h"
#include "tables/personnes/Classes.h"
#include "tables/personnes/NumerosTables.h"
#include "tables/references/Orientations.h"

namespace Niveaux_detail {
using G = GenreChampImage;
TypeDescriptionTable DescriptionNiveau()
{
  using namespace DispositionNiveau;
  // Each field gives its offset in memory, its offset in the file image and its size; the image
  // offsets are 4 lower than those in memory. A text takes one length byte more than its capacity,
  // so Code covers image bytes 4 to 14 and Drapeau follows at 15. The index key of 11 bytes is
  // that length byte plus 10 characters.
  return {"TableNiveau", NumeroTable::Niveau, 0x0E, Taille, 276,
          {{G::Texte, Code, 4, 10}, {G::Copie, Drapeau, 15, 1}, {G::Texte, Libelle, 16, 255}, {G::Copie, Drapeau2, 272, 1}},
          {{false, {{Code, 11, &ComparaisonString}}}}};
}
TypeDescriptionTable DescriptionSecteur()
{
  using namespace DispositionSecteurDActivite;
  return {"TableSecteurDActivite", NumeroTable::SecteurDActivite, 0x50, Taille, 40,
          {{G::Texte, Nom, 4, 30}, {G::Copie, Ordre, 36, 4}}, {}};
}

// The position is the number shown by LibelleNiveau, and its loop runs over exactly seven entries.
// Reordering the codes changes the labels; adding or removing one requires changing the loop bound
// too.
constexpr const char* CodesStandard[] = {"6EME", "5EME", "4EME", "3EME", "2NDE", "1ERE", "TERMINALE"};

// Packs the caller's callback and its data into the single pointer that a walk passes along.
struct TAvecOrientation {
  TypeRappelTable Rappel;
  void* Donnees;
};
bool AvecOrientation(void* aDonnees)
{
  // Runs with a relation as the current record. The orientation is loaded before the caller's
  // callback, so that LibelleOrientation works inside it, and the callback's result goes back to
  // the walk unchanged.
  auto* p = static_cast<TAvecOrientation*>(aDonnees);
  UniteOrientation.AllerA(UniteRelationOrientationNiveau.Valeur32(DispositionRelationOrientationNiveau::Orientation));
  return p->Rappel(p->Donnees);
}

}  // namespace Niveaux_detail

TUniteNiveau::TUniteNiveau() : TUniteTable(Niveaux_detail::DescriptionNiveau()) {}
TUniteSecteurDActivite::TUniteSecteurDActivite() : TUniteTable(Niveaux_detail::DescriptionSecteur()) {}

TUniteNiveau UniteNiveau;
// The index has the level first and the orientation second. One index thus serves both the walk
// over a level's relations, on the first segment alone, and the search for an exact pair.
TUniteTable UniteRelationOrientationNiveau(
    {"TableRelationOrientationNiveau", NumeroTable::RelationOrientationNiveau, 0x4F,
     DispositionRelationOrientationNiveau::Taille, 16,
     {{Niveaux_detail::G::Lien, DispositionRelationOrientationNiveau::Niveau, 4, 4, NumeroTable::Niveau},
      {Niveaux_detail::G::Lien, DispositionRelationOrientationNiveau::Orientation, 8, 4, NumeroTable::Orientation},
      {Niveaux_detail::G::Lien, DispositionRelationOrientationNiveau::Nature, 12, 4, NumeroTable::Nature}},
     {{false,
       {{DispositionRelationOrientationNiveau::Niveau, 4, &ComparaisonCardinaux},
        {DispositionRelationOrientationNiveau::Orientation, 4, &ComparaisonCardinaux}}}}});
TUniteTable UniteOrientation({"TableOrientation", NumeroTable::Orientation, 0x4D, DispositionOrientation::Taille, 20,
                              {{Niveaux_detail::G::Texte, DispositionOrientation::Code, 4, 12},
                               {Niveaux_detail::G::Copie, DispositionOrientation::Drapeau, 17, 1}},
                              {{false, {{DispositionOrientation::Code, 13, &ComparaisonString}}}}});
// Orientation leads the key, so the specialities of one orientation lie together, sorted by name
// within it.
TUniteTable UniteSpecialite({"TableSpecialite", NumeroTable::Specialite, 0x51, DispositionSpecialite::Taille, 64,
                             {{Niveaux_detail::G::Texte, DispositionSpecialite::Nom, 4, 40},
                              {Niveaux_detail::G::Lien, DispositionSpecialite::Orientation, 48, 4, NumeroTable::Orientation},
                              {Niveaux_detail::G::Lien, DispositionSpecialite::Secteur, 52, 4, NumeroTable::SecteurDActivite},
                              {Niveaux_detail::G::Texte, DispositionSpecialite::Code, 56, 5}},
                             {{false,
                               {{DispositionSpecialite::Orientation, 4, &ComparaisonCardinaux},
                                {DispositionSpecialite::Nom, 41, &ComparaisonString}}}}});
TUniteSecteurDActivite UniteSecteurDActivite;

void TUniteNiveau::EcrireTable(TStream& aFlux, const TypeLongSet* aListe)
{
  // Only the full section changes its order; a list goes through the base routine as it is.
  if (aListe)
    TUniteTable::EcrireTable(aFlux, aListe);
  else
    EcrireTableEnOrdreEnregistrement(aFlux);
}

bool TUniteSecteurDActivite::VersEnregistrementFichier(uint8_t* aEnregistrement, uint8_t* aImage, int32_t, int32_t aMode)
{
  // Mode 2 reports success without touching the image.
  if (aMode == 2) return true;
  // The image is built from a copy, so whatever ConstruireImage changes in the record it is given
  // never reaches the caller's record.
  std::vector<uint8_t> lCopie(aEnregistrement, aEnregistrement + Description().TailleMemoire);
  ConstruireImage(lCopie.data(), aImage);
  return true;
}

bool ChercherNiveauParCode(const std::string& aCode)
{
  uint8_t* e = UniteNiveau.Enregistrement();
  if (!e) return false;
  // Ten characters is the field's capacity. A longer code, such as "ABCDEFGHIJKLM", is searched as
  // "ABCDEFGHIJ", and the copy below cannot run into Drapeau at offset 19.
  const std::string lCode = aCode.substr(0, 10);
  // The key is read from the record buffer itself, so what the previous record left there is
  // cleared first. The search therefore gives up the current level; a caller that still needs it
  // must push the position.
  std::memset(e, 0, DispositionNiveau::Taille);
  e[DispositionNiveau::Code] = static_cast<uint8_t>(lCode.size());
  std::memcpy(e + DispositionNiveau::Code + 1, lCode.data(), lCode.size());
  XiChercher(e, 2);
  // StatutXi is shared by the Xi calls, so it has to be read before another one runs.
  return StatutXi == XI_TROUVE;
}

bool TrouverNiveauQuatrieme() { return ChercherNiveauParCode("4EME"); }
bool TrouverNiveauTroisieme() { return ChercherNiveauParCode("3EME"); }

bool PourChaqueNiveau(TypeRappelTable aRappel, void* aDonnees) { return UniteNiveau.PourChaque(0, aRappel, aDonnees); }

std::string LibelleNiveau(bool aNumerote)
{
  std::string lCode = UniteNiveau.Texte(DispositionNiveau::Code, 10);
  if (!aNumerote) return lCode;
  // The match is on the whole code, case included: "4EME" is found at i = 2 and gives "4EME (3)",
  // while "CAP1" matches nothing and stays unnumbered.
  for (int i = 0; i < 7; ++i)
    if (lCode == Niveaux_detail::CodesStandard[i]) return lCode + " (" + std::to_string(i + 1) + ")";
  return lCode;
}

std::string LibelleNiveauClasse(bool aNumerote)
{
  const uint32_t lNiveau = UniteClasse.Valeur32(DispositionClasse::Niveau);
  if (lNiveau == 0 || !UniteNiveau.Existe()) return "";
  // The pop below runs whether or not the level is found, so the caller's current level survives
  // in both cases.
  UniteNiveau.EmpilerPosition();
  const std::string r = UniteNiveau.AllerA(lNiveau) ? LibelleNiveau(aNumerote) : "";
  UniteNiveau.DepilerPosition();
  return r;
}

bool PourChaqueRelationOrientationNiveauDeNiveau(TypeRappelTable aRappel, void* aDonnees)
{
  const uint32_t lNiveau = UniteNiveau.NumeroCourant();
  if (lNiveau == 0) return false;
  // p lives on this stack frame, which is enough because the walk is over before the function
  // returns.
  Niveaux_detail::TAvecOrientation p{aRappel, aDonnees};
  return UniteRelationOrientationNiveau.PourChaqueDe(2, DispositionRelationOrientationNiveau::Niveau, lNiveau,
                                                     &Niveaux_detail::AvecOrientation, &p);
}

bool ChercherRelationOrientationNiveau(uint32_t aOrientation, uint32_t aNiveau)
{
  uint8_t* e = UniteRelationOrientationNiveau.Enregistrement();
  if (!e) return false;
  std::memset(e, 0, DispositionRelationOrientationNiveau::Taille);
  std::memcpy(e + DispositionRelationOrientationNiveau::Niveau, &aNiveau, 4);
  // Both links must be filled in, since index 2 compares the level and then the orientation. When
  // the pair is found, its relation becomes the current record.
  std::memcpy(e + DispositionRelationOrientationNiveau::Orientation, &aOrientation, 4);
  XiChercher(e, 2);
  return StatutXi == XI_TROUVE;
}

std::string LibelleNatureRelationOrientationNiveau(uint32_t aOrientation, uint32_t aNiveau)
{
  // Pushed before the search, because the search overwrites the relation buffer.
  UniteRelationOrientationNiveau.EmpilerPosition();
  std::string lLibelle;
  if (ChercherRelationOrientationNiveau(aOrientation, aNiveau)) {
    // A relation without a nature holds 0 here, which gives the same empty label as a missing
    // relation.
    const uint32_t lNature = UniteRelationOrientationNiveau.Valeur32(DispositionRelationOrientationNiveau::Nature);
    UniteNature.EmpilerPosition();
    if (lNature != 0 && UniteNature.AllerA(lNature)) lLibelle = UniteNature.Texte(DispositionNatureOrientation::Nom, 20);
    UniteNature.DepilerPosition();
  }
  UniteRelationOrientationNiveau.DepilerPosition();
  return lLibelle;
}

std::string LibelleOrientation() { return UniteOrientation.Texte(DispositionOrientation::Code, 12); }

bool PourChaqueSpecialiteDOrientation(TypeRappelTable aRappel, void* aDonnees)
{
  const uint32_t lOrientation = UniteOrientation.NumeroCourant();
  if (lOrientation == 0) return false;
  return UniteSpecialite.PourChaqueDe(2, DispositionSpecialite::Orientation, lOrientation, aRappel, aDonnees);
}
