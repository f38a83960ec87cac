/*
 * Turns the static property tables of article classes into column descriptors, and renders
 * descriptors, states, rules and column sets as text for traces. A TListeChampsPublies follows the
 * parent links of a class up to the root, then reads the tables from the root down, so that a
 * column's position in the list is its number. Each descriptor is built from one declared
 * property, with its type name put in upper case.
 */
#include "store/ProprietePubliee.h"

#include <algorithm>

namespace ProprietePubliee_detail {
// Only a to z are changed, so accented letters stay as they are; a null pointer gives an empty
// string.
std::string Majuscules(const char* aTexte) {
  std::string lResultat = aTexte ? aTexte : "";
  for (char& c : lResultat)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return lResultat;
}
}  // namespace ProprietePubliee_detail

bool EstReferenceNulle(const TypeReferenceArticle& aReference) {
  return aReference.IndiceArticle == AucuneLigne || aReference.Table == nullptr;
}

// A class counts as inheriting from itself. Classes are compared by address, which works because
// Classe() returns one static object per class.
bool TClasseArticle::HeriteDe(const TClasseArticle& aAutre) const {
  for (const TClasseArticle* c = this; c; c = c->ClasseParente())
    if (c == &aAutre) return true;
  return false;
}

TProprietePubliee::TProprietePubliee(const TClasseArticle* aProprietaire, const std::string& aClasse,
                                     uint8_t aType, const std::string& aNomDuType, const std::string& aLibelle)
    : Proprietaire(aProprietaire), Libelle(aLibelle), NomDuType(aNomDuType), Type(aType), Classe(aClasse) {}

TProprietePubliee::TProprietePubliee(const TClasseArticle* aProprietaire, const TProprieteDeclaree& aPropriete)
    : Proprietaire(aProprietaire),
      Libelle(aPropriete.Libelle ? aPropriete.Libelle : ""),
      NomDuType(ProprietePubliee_detail::Majuscules(aPropriete.NomDuType)),
      Type(aPropriete.Type) {
  if (aPropriete.Type == tkClass) {
    ClasseObjet = aPropriete.ClasseObjet;
    Classe = ClasseObjet ? ClasseObjet->Nom : "TObject";
    // The declaration holds a function rather than a pointer, so the referred class is resolved
    // here, when the descriptor is built, and not while static tables are being set up.
    if (aPropriete.ClasseArticle) ClasseArticle = &aPropriete.ClasseArticle();
  }
}

std::string TProprietePubliee::TracerProprietes() const {
  std::string lTexte = "Libelle = " + Libelle + "\r\nNomDuType = " + NomDuType +
                       "\r\nType = " + TChaineType::TexteTypeKind(Type);
  if (Type == tkClass) lTexte += "\r\nClasse = " + Classe;
  return lTexte;
}

std::string TProprietePubliee::EnTexte() const {
  return std::string(ClassName()) + "\r\n" + TracerProprietes();
}

TChampPublie::TChampPublie(const TClasseArticle* aProprietaire, const TProprieteDeclaree& aPropriete)
    : TProprietePubliee(aProprietaire, aPropriete) {
  ReferenceIndexee = aPropriete.ReferenceIndexee;
  ReferenceNulle = aPropriete.ReferenceNulle;
}

std::string TChampPublie::TracerProprietes() const {
  return TProprietePubliee::TracerProprietes() + "\r\nReferenceIndexee = " + (ReferenceIndexee ? "True" : "False") +
         "\r\nReferenceNulle = " + (ReferenceNulle ? "True" : "False");
}

TListeChampsPublies::TListeChampsPublies(const TClasseArticle* aClasse) : ClasseArticle(aClasse) {
  if (!aClasse) return;
  std::vector<const TClasseArticle*> lChaine;
  for (const TClasseArticle* c = aClasse; c; c = c->ClasseParente()) lChaine.push_back(c);
  // The chain was gathered from the class upwards; reversing it puts inherited columns first.
  std::reverse(lChaine.begin(), lChaine.end());
  int32_t lPosition = 0;
  for (const TClasseArticle* c : lChaine) {
    for (int32_t i = 0; i < c->NombreProprietes; ++i) {
      const TProprieteDeclaree& p = c->Proprietes[i];
      // Fills numbering gaps with nameless placeholders: if the next position is 2 and the
      // declared index is 4, positions 2 and 3 get placeholders and the property lands on 4. An
      // index of -1 skips the loop and takes the next position.
      while (p.Index >= 0 && lPosition < p.Index) {
        Elements.push_back(std::make_shared<TChampPublie>(aClasse, "TObject", tkRecord, "", ""));
        ++lPosition;
      }
      Elements.push_back(std::make_shared<TChampPublie>(aClasse, p));
      ++lPosition;
    }
  }
}

std::string TChaineType::TexteEtat(uint8_t aEtat) {
  switch (aEtat) {
    case EI_Valide: return "EI_Valide";
    case EI_EnChargement: return "EI_EnChargement";
    case EI_Detruite: return "EI_Detruite";
    default: return "Inconnu";
  }
}

std::string TChaineType::TexteRegleUnicite(uint8_t aRegle) {
  switch (aRegle) {
    case ruiSansRegle: return "ruiSansRegle";
    case ruiCleUnique: return "ruiCleUnique";
    case ruiCleUniqueSiNonNulle: return "ruiCleUniqueSiNonNulle";
    default: return "Inconnu";
  }
}

std::string TChaineType::TexteEnsemble(const TypeEnsembleChamps& aEnsemble) {
  std::string lTexte = "[";
  bool lPremier = true;
  int i = 0;
  // Consecutive members are joined into a range: 1, 2, 3 and 7 give [1..3,7], and an empty set
  // gives [].
  while (i < 256) {
    if (!aEnsemble.test(i)) { ++i; continue; }
    int j = i;
    while (j + 1 < 256 && aEnsemble.test(j + 1)) ++j;
    if (!lPremier) lTexte += ",";
    lPremier = false;
    lTexte += std::to_string(i);
    if (j > i) lTexte += ".." + std::to_string(j);
    i = j + 1;
  }
  return lTexte + "]";
}

std::string TChaineType::TexteTypeKind(uint8_t aType) {
  static const char* const kNoms[] = {"tkUnknown", "tkInteger", "tkChar",    "tkEnumeration", "tkFloat",
                                      "tkString",  "tkSet",     "tkClass",   "tkMethod",      "tkWChar",
                                      "tkLString", "tkWString", "tkVariant", "tkArray",       "tkRecord",
                                      "tkInterface", "tkInt64", "tkDynArray"};
  // The kind is used directly as an index, so the names must stay in the numeric order of the
  // kinds; a value of 18 or more gives tkUnknown.
  return aType < sizeof(kNoms) / sizeof(kNoms[0]) ? kNoms[aType] : "tkUnknown";
}
