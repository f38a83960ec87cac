/*
 * Gives each column its identity in a table and keeps the sorted registry that turns a type name
 * into a field class. The typed storage is in the templates of the header; here are the shared
 * base behaviour and the text conversions that need platform helpers. Registration asks a
 * temporary instance for its names, and a table then looks names up to create its columns. All
 * registry functions share one static pointer, so classes must be registered before a lookup can
 * answer anything but null.
 */
#include "store/CustomChamp.h"

#include <algorithm>
#include <pugixml.hpp>

#include "store/NomTypeEtClasseChamp.h"
#include "platform/Cp1252.h"
#include "platform/DateTime.h"
#include "platform/Format.h"
#include "store/CustomTable.h"

VESTRAL_CLASSE_IMPL(TCustomChamp, TObject)
VESTRAL_CLASSE_IMPL(TParametreAssignationChamp, TCustomParametre)
VESTRAL_CLASSE_IMPL(TChampInterface, TCustomChamp)
VESTRAL_CLASSE_IMPL(TChampObject, TCustomChamp)
VESTRAL_CLASSE_IMPL(TChampBooleen, TCustomChamp)
VESTRAL_CLASSE_IMPL(TChampCardinal, TCustomChamp)
VESTRAL_CLASSE_IMPL(TChampDouble, TCustomChamp)
VESTRAL_CLASSE_IMPL(TChampInteger, TCustomChamp)
VESTRAL_CLASSE_IMPL(TChampString, TCustomChamp)
VESTRAL_CLASSE_IMPL(TChampTDateTime, TCustomChamp)
VESTRAL_CLASSE_IMPL(TChampWideString, TCustomChamp)

void TCustomChamp::Create(const std::string& aNom, int32_t, int32_t, TCustomTable* aTable) {
  // Create must run before the field joins the table's list: the number of fields already there is
  // then this field's index. With two fields present, the new one gets Colonne 2.
  Nom = aNom;
  Table = aTable;
  Colonne = aTable ? aTable->NombreChamps() : 0;
}

// Keeps the source's name and column number but takes the destination table from the copy context,
// so the copied field never points back to the source table.
void TCustomChamp::AssignerStructure(const TCustomChamp& aSource, const TParametreAssignationChamp& aParametre) {
  Nom = aSource.Nom;
  Colonne = aSource.Colonne;
  Table = aParametre.TableDestination;
}

void TCustomChamp::ValeurReference(int32_t, TypeReferenceArticle& aReference) const {
  aReference = TypeReferenceArticle{};
}

std::string TCustomChamp::Tracer(bool, TCustomTraceur*) const {
  return "classe " + ClassName() + "\r\n  Nom = " + Nom + "\r\n  Colonne = " + std::to_string(Colonne);
}

void TCustomChamp::ExporterXML(pugi::xml_node& aNoeud, int aMode, pugi::xml_node* aFils) const {
  pugi::xml_node lChamp = aNoeud.append_child("champ");
  // pugixml takes UTF-8 while names are held in Cp1252, hence the conversion. Mode 2 leaves the
  // type attribute out.
  lChamp.append_attribute("nom") = Cp1252VersUtf8(Nom).c_str();
  if (aMode != 2) lChamp.append_attribute("type") = Cp1252VersUtf8(NomType()).c_str();
  if (aFils) *aFils = lChamp;
}

namespace CustomChamp_detail {
// Goes through UTF-8 because Utf8VersCp1252 does the final mapping.
std::string Utf16VersCp1252(const std::u16string& aTexte) {
  std::string lUtf8;
  for (size_t i = 0; i < aTexte.size(); ++i) {
    uint32_t c = aTexte[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < aTexte.size()) {
      // Joins a surrogate pair into one code point: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
      // 0x1F600. The extra ++i skips the second half. A high surrogate ending the text has no
      // partner and takes the three-byte branch.
      c = 0x10000 + ((c - 0xD800) << 10) + (aTexte[i + 1] - 0xDC00);
      ++i;
    }
    if (c < 0x80) {
      lUtf8 += static_cast<char>(c);
    } else if (c < 0x800) {
      lUtf8 += static_cast<char>(0xC0 | (c >> 6));
      lUtf8 += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      lUtf8 += static_cast<char>(0xE0 | (c >> 12));
      lUtf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      lUtf8 += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      lUtf8 += static_cast<char>(0xF0 | (c >> 18));
      lUtf8 += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      lUtf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      lUtf8 += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return Utf8VersCp1252(lUtf8);
}
}  // namespace CustomChamp_detail

std::string TTraitsChamp<TArrayOfWideString>::Texte(const std::u16string& v) {
  return CustomChamp_detail::Utf16VersCp1252(v);
}

std::string TTraitsChamp<TArrayOfDouble>::Texte(double v) { return Format("%f", {v}); }

std::string TTraitsChamp<TArrayOfTDateTime>::Texte(TDateTime v) { return DateTimeToStr(v); }

namespace CustomChamp_detail {
// Sorted by name, no duplicates; made by the first registration.
std::unique_ptr<TArrayOfTypeNomTypeEtClasseChamp>& Registre() {
  static std::unique_ptr<TArrayOfTypeNomTypeEtClasseChamp> lRegistre;
  return lRegistre;
}
}  // namespace CustomChamp_detail

void EnregistrerClasseChamp(const TClass* aClasse) {
  if (!aClasse) return;
  // NomsTypes is virtual, so an instance is needed to read it; it is destroyed on return. A class
  // that is not a field registers nothing.
  std::unique_ptr<TObject> lObjet(aClasse->CreerNu());
  auto* lChamp = dynamic_cast<TCustomChamp*>(lObjet.get());
  if (!lChamp) return;
  auto& r = CustomChamp_detail::Registre();
  if (!r) {
    r = std::make_unique<TArrayOfTypeNomTypeEtClasseChamp>(32, true);
    r->SetAvecDoublons(false);
    r->SetToujoursTrie(true);
  }
  for (const std::string& lNom : lChamp->NomsTypes()) r->Ajouter(TypeNomTypeEtClasseChamp{MajusculesCp1252(lNom), aClasse});
}

const TClass* ClasseChampDeType(const std::string& aNomType) {
  auto& r = CustomChamp_detail::Registre();
  if (!r || r->NombreElements == 0) return nullptr;
  TypeNomTypeEtClasseChamp lCle{MajusculesCp1252(aNomType), nullptr};
  int32_t i;
  if (r->Chercher(lCle, i, DEBUT_RECHERCHE)) return r->GetElement(i).Classe;
  // An unknown name answers the class at the place the name would take.
  int32_t lPosition = i < 0 ? 0 : i;
  // With the kernel classes alone, "XYZ" would take place 13 of 13, so it is brought back to 12,
  // the WIDESTRING entry.
  if (lPosition >= r->NombreElements) lPosition = r->NombreElements - 1;
  return r->GetElement(lPosition).Classe;
}

void EnregistrerClassesChampsNoyau() {
  for (const TClass* c : {TChampInterface::StaticClass(), TChampObject::StaticClass(), TChampBooleen::StaticClass(),
                          TChampCardinal::StaticClass(), TChampDouble::StaticClass(), TChampInteger::StaticClass(),
                          TChampString::StaticClass(), TChampTDateTime::StaticClass(),
                          TChampWideString::StaticClass()})
    EnregistrerClasseChamp(c);
}

std::vector<std::pair<std::string, const TClass*>> ClassesChampsEnregistrees() {
  std::vector<std::pair<std::string, const TClass*>> v;
  if (auto& r = CustomChamp_detail::Registre())
    for (int32_t i = 0; i < r->NombreElements; ++i) v.emplace_back(r->GetElement(i).Nom, r->GetElement(i).Classe);
  return v;
}

// Only the pointer is emptied: lookups then answer null until a new registration builds the
// registry again.
void FinaliserRegistreChamps() { CustomChamp_detail::Registre().reset(); }
