/*
 * Describes how a guardian record is laid out in the file and reads one or other of its two
 * persons. The same list of fields is applied twice, at two base offsets, and the getters find a
 * field by the same base plus offset. The plain getters read whatever record is current in
 * UniteResponsable, so the caller must position the table first; the De forms do it themselves
 * through one shared helper and put the position back. The walks count persons or collect idents
 * over the whole table.
 */
#include "tables/personnes/Responsables.h"

#include "link/MotDePasse.h"
#include "store/LongSet.h"
#include "store/Xi.h"
#include "tables/TexteCode.h"
#include "tables/personnes/Civilites.h"
#include "tables/personnes/NumerosTables.h"

namespace Responsables_detail {
namespace P = DispositionPersonneResponsable;

// Adds the fields of one person, given where that person starts in memory and in the image. The
// town of person 2, for example, goes from 368 + 110 = 478 in memory to 360 + 110 = 470 in the
// image. Offsets agree up to the password; after it, each coded field takes one byte more in
// memory than in the image, so TelFixe is at 224 in memory but 223 in the image.
void Personne(std::vector<TypeChampImage>& c, uint16_t aMemoire, uint16_t aImage)
{
  using G = GenreChampImage;
  auto m = [&](uint16_t o) { return static_cast<uint16_t>(aMemoire + o); };
  auto i = [&](uint16_t o) { return static_cast<uint16_t>(aImage + o); };
  c.push_back({G::Texte, m(P::Nom), i(0), 20});
  c.push_back({G::Texte, m(P::Prenom), i(21), 25});
  c.push_back({G::Texte, m(P::Adresse1), i(47), 25});
  c.push_back({G::Texte, m(P::Adresse2), i(73), 25});
  c.push_back({G::Texte, m(P::CodePostal), i(99), 10});
  c.push_back({G::Texte, m(P::Ville), i(110), 30});
  c.push_back({G::Texte, m(P::EMail), i(141), 50});
  c.push_back({G::Lien, m(P::Situation), i(192), 4, NumeroTable::Situation});
  c.push_back({G::Lien, m(P::Enumeration), i(196), 4, NumeroTable::Enumeration});
  c.push_back({G::Lien, m(P::Civilite), i(200), 4, NumeroTable::Civilite});
  // Copies three neighbouring bytes at once, MemeAdresse, DrapeauM and DestinataireCourrier, so
  // these must stay adjacent in the memory layout.
  c.push_back({G::Copie, m(P::MemeAdresse), i(204), 3});
  c.push_back({G::Caracteres, m(P::MotDePasse), i(207), 16});
  c.push_back({G::Texte, m(P::TelFixe), i(223), 20});
  c.push_back({G::Texte, m(P::Portable), i(244), 20});
  // Also takes AutorisationEMail and DrapeauX, which follow. Selectionne, at 269, lies just past
  // the copy and is not written to the image.
  c.push_back({G::Copie, m(P::AutorisationSMS), i(265), 3});
  c.push_back({G::Caracteres, m(P::Login), i(268), 36});
  c.push_back({G::Caracteres, m(P::LoginENT), i(304), 36});
}

TypeDescriptionTable Description()
{
  // These 16 bytes fill the image from 4 to 19, right up to person 1 at 20. Each person takes 340
  // bytes, so person 2 starts at 360 and the image ends at 700.
  std::vector<TypeChampImage> c{{GenreChampImage::Copie, DispositionResponsable::ValeursH, 4, 16}};
  Personne(c, DispositionResponsable::Personne1, 20);
  Personne(c, DispositionResponsable::Personne2, 360);
  return {"TableResponsable", NumeroTable::Responsable, 0x26, DispositionResponsable::Taille, 700, std::move(c), {}};
}

// The capacity passed in has to match the length given for the same field in Personne.
std::string Champ(int32_t n, uint16_t aChamp, uint8_t aCapacite)
{
  return UniteResponsable.Texte(DispositionResponsable::Champ(n, aChamp), aCapacite);
}

using TGetter = void (*)(int32_t, std::string&);
// Runs a plain getter on another record. The text is cleared first, so it stays empty when there
// is no table or the record does not load, and the position is restored in both cases.
void De(TGetter aGetter, uint32_t aResponsable, int32_t n, std::string& aTexte)
{
  aTexte.clear();
  void* h = UniteResponsable.Handle();
  if (!h) return;
  XiSauverPosition(h);
  if (UniteResponsable.AllerA(aResponsable)) aGetter(n, aTexte);
  XiRestaurerPosition(h);
}
}  // namespace Responsables_detail

TUniteTable UniteResponsable(Responsables_detail::Description());

using Responsables_detail::Champ;
namespace PR = DispositionPersonneResponsable;

// The link is a record number in the civility table. That table's own position is saved around the
// read, so a caller working through civilities is not disturbed.
void CiviliteResponsable(int32_t n, std::string& aTexte)
{
  aTexte.clear();
  const uint32_t lCivilite = UniteResponsable.Valeur32(DispositionResponsable::Champ(n, PR::Civilite));
  if (lCivilite == 0 || !UniteCivilite.Existe()) return;
  UniteCivilite.EmpilerPosition();
  if (UniteCivilite.AllerA(lCivilite)) aTexte = TexteCivilite();
  UniteCivilite.DepilerPosition();
}
void PrenomResponsable(int32_t n, std::string& aTexte) { aTexte = Champ(n, PR::Prenom, 25); }
void Adresse1Responsable(int32_t n, std::string& aTexte) { aTexte = Champ(n, PR::Adresse1, 25); }
void Adresse2Responsable(int32_t n, std::string& aTexte) { aTexte = Champ(n, PR::Adresse2, 25); }
void CodePostalResponsable(int32_t n, std::string& aTexte) { aTexte = Champ(n, PR::CodePostal, 10); }
void VilleResponsable(int32_t n, std::string& aTexte) { aTexte = Champ(n, PR::Ville, 30); }
void AdresseCompleteResponsable(int32_t n, std::string& aTexte)
{
  aTexte = Champ(n, PR::Adresse1, 25);
  const std::string lAdresse2 = Champ(n, PR::Adresse2, 25);
  // An empty second address line is dropped, not left as a blank line: "1 rue Haute", "", "75001",
  // "Paris" gives two lines, the second being "75001 Paris".
  if (!lAdresse2.empty()) aTexte += "\r\n" + lAdresse2;
  aTexte += "\r\n" + Champ(n, PR::CodePostal, 10) + " " + Champ(n, PR::Ville, 30);
}
void PortableResponsable(int32_t n, std::string& aTexte) { aTexte = Champ(n, PR::Portable, 20); }
void MotDePasseResponsable(int32_t n, std::string& aTexte)
{
  // The 16 coded characters are decoded on request; the record keeps the coded form. The two
  // logins work the same way over 36 characters, with TLogin in place of TMotDePasse.
  aTexte = TexteDecode<TMotDePasse>(UniteResponsable, DispositionResponsable::Champ(n, PR::MotDePasse), 16);
}
void LoginResponsable(int32_t n, std::string& aTexte) {
  aTexte = TexteDecode<TLogin>(UniteResponsable, DispositionResponsable::Champ(n, PR::Login), 36);
}
void LoginENTResponsable(int32_t n, std::string& aTexte)
{
  aTexte = TexteDecode<TLogin>(UniteResponsable, DispositionResponsable::Champ(n, PR::LoginENT), 36);
}

// Generates the De form of a getter by handing its address to the helper above, so the getter must
// take exactly a person number and a text. A new one needs its line below and its declaration in
// the header.
#define VESTRAL_RESPONSABLE_DE(F)                                                        \
  void F##De(uint32_t aResponsable, int32_t n, std::string& aTexte)                      \
  {                                                                                      \
    Responsables_detail::De(&F, aResponsable, n, aTexte);                                \
  }
VESTRAL_RESPONSABLE_DE(CiviliteResponsable)
VESTRAL_RESPONSABLE_DE(PrenomResponsable)
VESTRAL_RESPONSABLE_DE(Adresse1Responsable)
VESTRAL_RESPONSABLE_DE(Adresse2Responsable)
VESTRAL_RESPONSABLE_DE(CodePostalResponsable)
VESTRAL_RESPONSABLE_DE(VilleResponsable)
VESTRAL_RESPONSABLE_DE(AdresseCompleteResponsable)
VESTRAL_RESPONSABLE_DE(PortableResponsable)
VESTRAL_RESPONSABLE_DE(MotDePasseResponsable)
VESTRAL_RESPONSABLE_DE(LoginResponsable)
VESTRAL_RESPONSABLE_DE(LoginENTResponsable)
#undef VESTRAL_RESPONSABLE_DE

void LibellePersonneResponsable(bool aAvecCivilite, int32_t n, bool aAvecPrenom, std::string& aTexte, bool aPrenomDAbord)
{
  aTexte.clear();
  if (!UniteResponsable.Existe()) return;
  if (aAvecCivilite) CiviliteResponsable(n, aTexte);
  // The space is added only when a civility was found, so a person without one does not get a
  // label starting with a blank.
  if (!aTexte.empty()) aTexte += " ";
  const std::string lNom = Champ(n, PR::Nom, 20), lPrenom = Champ(n, PR::Prenom, 25);
  // An empty first name falls back to the name alone. Otherwise Martin and Anne give "Martin
  // Anne", or "Anne Martin" with aPrenomDAbord.
  if (aAvecPrenom && !lPrenom.empty())
    aTexte += aPrenomDAbord ? lPrenom + " " + lNom : lNom + " " + lPrenom;
  else
    aTexte += lNom;
}

uint8_t AutorisationSMSResponsable(int32_t n)
{
  return UniteResponsable.Octet(DispositionResponsable::Champ(n, PR::AutorisationSMS));
}

bool PortablePartageAvecResponsable1(int32_t n)
{
  // Both persons are read from the current record. The numbers are compared as text, so the same
  // number spaced differently counts as another one.
  return n != 1 && UniteResponsable.Existe() && Champ(n, PR::Portable, 20) == Champ(1, PR::Portable, 20) &&
         AutorisationSMSResponsable(1) != 0;
}

bool PourChaqueResponsable(TypeRappelTable aRappel, void* aDonnees)
{
  return UniteResponsable.PourChaque(0, aRappel, aDonnees);
}

int32_t NombrePersonnesResponsablesMarquees()
{
  int32_t lNombre = 0;
  PourChaqueResponsable(
      [](void* d) {
        // Counts persons, not records: one record adds 0, 1 or 2. A selected person with neither
        // name nor first name is left out.
        for (int32_t n = 1; n <= 2; ++n)
          if (UniteResponsable.Octet(DispositionResponsable::Champ(n, PR::Selectionne)) != 0 &&
              (!Champ(n, PR::Nom, 20).empty() || !Champ(n, PR::Prenom, 25).empty()))
            ++*static_cast<int32_t*>(d);
        return false;
      },
      &lNombre);
  return lNombre;
}

bool AucunResponsableEMail()
{
  // Looks at the two persons of the current record, not at the whole table. A person counts only
  // with both the e-mail setting on and an address filled in.
  for (int32_t n = 1; n <= 2; ++n)
    if (UniteResponsable.Octet(DispositionResponsable::Champ(n, PR::AutorisationEMail)) != 0 &&
        !Champ(n, PR::EMail, 50).empty())
      return false;
  return true;
}

bool AjouterIdentResponsable(void* aEnsemble)
{
  LongSetAjouter(UniteResponsable.Ident(), *static_cast<TypeLongSet*>(aEnsemble));
  // Returning false keeps the walk going to the next record.
  return false;
}

// With p equal to 1 or 2, n = 1 gives 1 and 2, and n = 2 gives 3 and 4. Nothing is checked here,
// so n must start at 1.
int32_t IndexPersonneResponsable(int32_t n, int32_t p) { return 2 * (n - 1) + p; }
