/*
 * Describes the discipline tables and answers small questions about them: the kind of a sanction,
 * the first punishment of a kind, an agent by code, the number of topics of a kind, and display
 * texts. Searches write a key into the table's own record buffer and let the index load the
 * nearest record over it, which moves the table. Functions that only return a value save and
 * restore the position around this, while the two "Chercher" functions leave the table where the
 * search ended.
 */
#include "tables/references/Discipline.h"

#include <cstring>

#include "store/Traduction.h"
#include "store/Xi.h"
#include "tables/personnes/NumerosTables.h"

namespace Discipline_detail {
using G = GenreChampImage;
// Serves both nature tables. A text field holds a length byte before its characters, so an index
// segment is one byte longer than the text: 51 for a name of 50.
TypeDescriptionTable DescriptionNature(const char* aNom, int16_t aNumero, uint8_t aModule, bool aIndexGenre)
{
  using namespace DispositionNature;
  // 2 and 3: by name (3 is the selection lists' order); 4: kind, then name.
  std::vector<TypeIndexTable> lIndex = {{false, {{Nom, 51, &ComparaisonString}}}, {false, {{Nom, 51, &ComparaisonString}}}};
  // With the kind first, natures of one kind are adjacent and sorted by name. Only tables built
  // with aIndexGenre have this index 4.
  if (aIndexGenre) lIndex.push_back({false, {{Genre, 1, &ComparaisonCaracteres}, {Nom, 51, &ComparaisonString}}});
  TypeDescriptionTable d{aNom, aNumero, aModule, Taille, 64,
                         {{G::Texte, Nom, 4, 50},
                          {G::Copie, Genre, 55, 1},
                          {G::Lien, LettreType, 56, 4, NumeroTable::LettreType},
                          {G::Lien, SMSType, 60, 4, NumeroTable::SMSType}},
                         std::move(lIndex)};
  d.PositionsSurPileXi = true;
  return d;
}

TypeDescriptionTable DescriptionAgent()
{
  using namespace DispositionAgent;
  // Repeated at places 2, 3 and 5 so that the code index keeps number 4 and the selectable one
  // number 6. The 2-byte copy at Genre also carries Selectionnable, the byte right after it.
  const TypeIndexTable lParNom{false, {{Nom, 26, &ComparaisonString}}};
  // 2 display order, 4 code, 6 selectable agents first.
  return {"TableAgent", NumeroTable::Agent, 0x60, Taille, 36,
          {{G::Texte, Code, 4, 3}, {G::Texte, Nom, 8, 25}, {G::Copie, Genre, 34, 2}},
          {lParNom, lParNom, {false, {{Code, 4, &ComparaisonString}}}, lParNom,
           {false, {{Selectionnable, 1, &ComparaisonBooleensInverses}, {Nom, 26, &ComparaisonString}}}}};
}

TypeDescriptionTable DescriptionDuree()
{
  using namespace DispositionDureeSanction;
  TypeDescriptionTable d{"TableDureeSanction", NumeroTable::DureeSanction, 0x86, Taille, 16,
                         {{G::Copie, Nombre, 4, 4}, {G::Copie, Unite, 8, 1}, {G::Copie, Valeur, 12, 4}}, {}};
  d.PositionsSurPileXi = true;
  return d;
}

}  // namespace Discipline_detail

TUniteTable UniteNatureSanction(
    Discipline_detail::DescriptionNature("TableNatureSanction", NumeroTable::NatureSanction, 0x8C, false));
// Index 4 is required here, as ChercherNaturePunitionDeGenre searches on it.
TUniteTable UniteNaturePunition(
    Discipline_detail::DescriptionNature("TableNaturePunition", NumeroTable::NaturePunition, 0x8B, true));
TUniteTable UniteAgent(Discipline_detail::DescriptionAgent());
TUniteTable UniteLieuDossier({"TableLieuDossier", NumeroTable::LieuDossier, 0x83, DispositionLieuDossier::Taille, 48,
                              {{Discipline_detail::G::Texte, DispositionLieuDossier::Nom, 4, 40}},
                              {}});
TUniteTable UniteObjetDossier({"TableObjetDossier", NumeroTable::ObjetDossier, 0x88, DispositionObjetDossier::Taille, 52,
                               {{Discipline_detail::G::Copie, DispositionObjetDossier::Genre, 4, 1},
                                {Discipline_detail::G::Texte, DispositionObjetDossier::Libelle, 5, 40},
                                {Discipline_detail::G::Copie, DispositionObjetDossier::DossierImpose, 46, 1},
                                {Discipline_detail::G::Copie, DispositionObjetDossier::Couleur, 48, 4}},
                               {{false,
                                 {{DispositionObjetDossier::Genre, 1, &ComparaisonCaracteres},
                                  {DispositionObjetDossier::Libelle, 41, &ComparaisonString}}}}});
TUniteTable UniteDureeSanction(Discipline_detail::DescriptionDuree());

// A number that loads no record, such as 0, gives kind 0.
uint8_t GenreNatureSanction(uint32_t aNature)
{
  return UniteNatureSanction.LireSur<uint8_t>(aNature, 0,
                                              [] { return UniteNatureSanction.Octet(DispositionNature::Genre); });
}

bool ChercherNaturePunitionDeGenre(uint8_t aGenre)
{
  uint8_t* e = UniteNaturePunition.Enregistrement();
  if (!e) return false;
  // An empty name sorts before the others, so the search lands on the first nature of the kind in
  // name order.
  std::memset(e, 0, DispositionNature::Taille);
  e[DispositionNature::Genre] = aGenre;
  XiChercher(e, 4);
  // The search may stop on a later kind: with only kinds 1 and 3 stored, asking for 2 loads a 3,
  // which this comparison rejects.
  return StatutXi > 0 && e[DispositionNature::Genre] == aGenre;
}

uint32_t PremiereNaturePunitionDeGenre(uint8_t aGenre)
{
  if (!UniteNaturePunition.Existe()) return 0;
  UniteNaturePunition.EmpilerPosition();
  // The number must be read before the position is popped, because popping brings back the former
  // record.
  const uint32_t r = ChercherNaturePunitionDeGenre(aGenre) ? XiNumeroCourant(UniteNaturePunition.Handle()) : 0;
  UniteNaturePunition.DepilerPosition();
  return r;
}

bool ChercherAgentParCode(const std::string& aCode)
{
  uint8_t* e = UniteAgent.Enregistrement();
  if (!e) return false;
  // The code field has 4 bytes, a length and 3 characters; a longer code would run into Nom.
  const std::string lCode = aCode.substr(0, 3);
  std::memset(e, 0, DispositionAgent::Taille);
  e[DispositionAgent::Code] = static_cast<uint8_t>(lCode.size());
  std::memcpy(e + DispositionAgent::Code + 1, lCode.data(), lCode.size());
  XiChercher(e, 4);
  // An exact match is required. With "CP" stored, a search for "C" stops on it but does not count
  // as found.
  return StatutXi == XI_TROUVE;
}

std::string LibelleGenreAgent(uint8_t aGenre)
{
  static const char* const Cles[] = {"ZelAgentProfesseur", "ZelAgentAssSociale", "ZelAgentCPE",
                                     "ZelAgentSurveillant", "ZelAgentPrincipal",  "ZelAgentAutre"};
  // Kinds start at 1 and the array at 0, so kind 3 reads Cles[2], the CPE text.
  return (aGenre >= 1 && aGenre <= 6) ? TraduireCle(Cles[aGenre - 1]) : "";
}

uint32_t NombreObjetsDeGenre(uint8_t aGenre)
{
  uint8_t* e = UniteObjetDossier.Enregistrement();
  if (!e) return 0;
  // Saved before the buffer is overwritten with the key, and after the null test so that each push
  // has its pop.
  UniteObjetDossier.EmpilerPosition();
  std::memset(e, 0, DispositionObjetDossier::Taille);
  e[DispositionObjetDossier::Genre] = aGenre;
  uint32_t n = 0;
  XiChercher(e, 2);
  // The buffer now holds the record just loaded, so its kind is compared; the first other kind
  // ends the count.
  while (StatutXi > 0 && e[DispositionObjetDossier::Genre] == aGenre) {
    ++n;
    XiSuivant(e, 2);
  }
  UniteObjetDossier.DepilerPosition();
  return n;
}

bool ObjetImposeDossier(uint32_t aObjet)
{
  return UniteObjetDossier.LireSur<bool>(
      aObjet, false, [] { return UniteObjetDossier.Octet(DispositionObjetDossier::DossierImpose) != 0; });
}

// Reads the current duration record without moving the table. Only 1 is singular, so 0 weeks takes
// the plural key, and months use one key for both.
void LibelleDureeSanction(std::string& aTexte)
{
  if (!UniteDureeSanction.Existe()) return;
  const uint32_t lNombre = UniteDureeSanction.Valeur32(DispositionDureeSanction::Nombre);
  const char* lCle;
  switch (UniteDureeSanction.Octet(DispositionDureeSanction::Unite)) {
    case 0: lCle = lNombre == 1 ? "ZelDureeSanctionJour" : "ZelDureeSanctionJours"; break;
    case 1: lCle = lNombre == 1 ? "ZelDureeSanctionSemaine" : "ZelDureeSanctionSemaines"; break;
    case 2: lCle = "ZelDureeSanctionMois"; break;
    default: return;
  }
  // The only write to aTexte, so without a table or with an unknown unit the caller's text
  // survives.
  aTexte = std::to_string(lNombre) + " " + TraduireCle(lCle);
}
