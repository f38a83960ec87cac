/*
 * Describes the tables of internship masters and companies and reads them. Getters without "De"
 * use the record current in their table, while the "De" forms move to a given record, read it and
 * restore the position. Texts come back through a string reference that is emptied or replaced.
 * Display of login and password also depends on ProfesseurConnecte, shared with the teacher code.
 * The counts over a set hand a test on the current master to CompterDansEnsemble, and the two
 * Ajouter routines are callbacks that collect the current master into a set.
 */
#include "tables/personnes/MaitresDeStage.h"

#include "link/MotDePasse.h"
#include "store/Xi.h"
#include "tables/CompteEnsemble.h"
#include "tables/TexteCode.h"
#include "tables/personnes/Civilites.h"
#include "tables/personnes/NumerosTables.h"
#include "tables/personnes/Professeurs.h"
#include "tables/personnes/Telephones.h"

namespace MaitresDeStage_detail {
namespace M = DispositionMaitreDeStage;

TypeDescriptionTable Description()
{
  using G = GenreChampImage;
  // Image order and record order differ: the password comes before the login in the image (163,
  // 180) but after it in the record (201, 163), and DrapeauR sits at 162 in one and 111 in the
  // other. Copying one block over the other would therefore mix fields. Selectionne has no entry
  // here, so it is not part of the image.
  return {"TableMaitreDeStage", NumeroTable::MaitreDeStage, 0x28, M::Taille, 216,
          {{G::Texte, M::Nom, 4, 20},
           {G::Texte, M::Prenom, 25, 25},
           {G::Lien, M::Civilite, 52, 4, NumeroTable::Civilite},
           {G::Texte, M::EMail, 56, 50},
           {G::Texte, M::TelFixe, 107, 20},
           {G::Texte, M::Portable, 128, 20},
           {G::Copie, M::AutorisationSMS, 149, 1},
           {G::Lien, M::Entreprise, 152, 4, NumeroTable::Entreprise},
           {G::Copie, M::DrapeauQ, 160, 1},
           {G::Copie, M::DrapeauP, 161, 1},
           {G::Copie, M::DrapeauR, 162, 1},
           {G::Caracteres, M::MotDePasse, 163, 16},
           {G::Copie, M::MotDePasseMasque, 179, 1},
           {G::Caracteres, M::Login, 180, 36}},
          {}};
}

TypeDescriptionTable DescriptionEntreprise()
{
  using namespace DispositionEntreprise;
  using G = GenreChampImage;
  return {"TableEntreprise", NumeroTable::Entreprise, 0x27, Taille, 200,
          {{G::Texte, Nom, 4, 50},
           {G::Texte, Adresse1, 55, 50},
           {G::Texte, Adresse2, 106, 50},
           {G::Texte, CodePostal, 157, 10},
           {G::Texte, Ville, 168, 30}},
          // 2: by name (the selection list's order).
          {{false, {{Nom, 51, &ComparaisonString}}}}};
}

std::string Portable() { return UniteMaitreDeStage.Texte(M::Portable, 20); }

void De(TUniteTable& aUnite, uint32_t aNumero, uint16_t aChamp, uint8_t aCapacite, std::string& aTexte)
{
  // Cleared before any exit, so a missing table, number 0 or an unknown record all give an empty
  // text and never the caller's old one.
  aTexte.clear();
  void* h = aUnite.Handle();
  if (!h || aNumero == 0) return;
  XiSauverPosition(h);
  if (aUnite.AllerA(aNumero)) aTexte = aUnite.Texte(aChamp, aCapacite);
  // Restored whether or not the move succeeded, since the position was saved before trying.
  XiRestaurerPosition(h);
}
}  // namespace MaitresDeStage_detail

TUniteTable UniteMaitreDeStage(MaitresDeStage_detail::Description());
TUniteTable UniteEntreprise(MaitresDeStage_detail::DescriptionEntreprise());

namespace DMaitre = DispositionMaitreDeStage;

void CiviliteMaitreDeStage(std::string& aTexte)
{
  aTexte.clear();
  void* h = UniteCivilite.Handle();
  const uint32_t lCivilite = UniteMaitreDeStage.Valeur32(DMaitre::Civilite);
  // Link 0 means no title. Both tests come before the save, so each save below meets its restore.
  if (!h || lCivilite == 0) return;
  XiSauverPosition(h);
  if (UniteCivilite.AllerA(lCivilite)) aTexte = TexteCivilite();
  XiRestaurerPosition(h);
}
void NomMaitreDeStage(std::string& aTexte) { aTexte = UniteMaitreDeStage.Texte(DMaitre::Nom, 20); }
void PrenomMaitreDeStage(std::string& aTexte) { aTexte = UniteMaitreDeStage.Texte(DMaitre::Prenom, 25); }
void EMailMaitreDeStage(std::string& aTexte) { aTexte = UniteMaitreDeStage.Texte(DMaitre::EMail, 50); }
void TelFixeMaitreDeStage(std::string& aTexte) { aTexte = UniteMaitreDeStage.Texte(DMaitre::TelFixe, 20); }
void TelPortableMaitreDeStage(std::string& aTexte) { aTexte = MaitresDeStage_detail::Portable(); }
void PortableMaitreDeStageDe(uint32_t aMaitre, std::string& aTexte)
{
  MaitresDeStage_detail::De(UniteMaitreDeStage, aMaitre, DMaitre::Portable, 20, aTexte);
}

void LoginMaitreDeStage(std::string& aTexte) { aTexte = TexteDecode<TLogin>(UniteMaitreDeStage, DMaitre::Login, 36); }

void LoginAffichableMaitreDeStage(std::string& aTexte)
{
  aTexte.clear();
  // The login stays empty as soon as a teacher is connected; the password getter below gives stars
  // in that case.
  if (ProfesseurConnecte == 0) LoginMaitreDeStage(aTexte);
}

void MotDePasseAffichableMaitreDeStage(std::string& aTexte)
{
  // Either condition is enough to mask. There is no reveal parameter here: with no teacher
  // connected and the hide flag clear, the password comes back decoded.
  if (ProfesseurConnecte != 0 || UniteMaitreDeStage.Octet(DMaitre::MotDePasseMasque) != 0) {
    aTexte = "*****";
    return;
  }
  aTexte = TexteDecode<TMotDePasse>(UniteMaitreDeStage, DMaitre::MotDePasse, 16);
}

uint8_t AutorisationSMSMaitreDeStage() { return UniteMaitreDeStage.Octet(DMaitre::AutorisationSMS); }

uint8_t AutorisationSMSMaitreDeStageDe(uint32_t aMaitre)
{
  void* h = UniteMaitreDeStage.Handle();
  if (!h) return 0;
  XiSauverPosition(h);
  // The value is copied into r before the position is restored, because the getter reads whichever
  // record is current.
  const uint8_t r = UniteMaitreDeStage.AllerA(aMaitre) ? AutorisationSMSMaitreDeStage() : 0;
  XiRestaurerPosition(h);
  return r;
}

int32_t NombreMaitresDeStageMarques()
{
  void* h = UniteMaitreDeStage.Handle();
  int32_t n = 0;
  // A null handle makes ok false at once and the count 0. The walk moves the table's current
  // record and does not put it back.
  for (bool ok = h && XiPremier(h, 0); ok && StatutXi > 0; ok = XiSuivant(h, 0))
    if (UniteMaitreDeStage.Octet(DMaitre::Selectionne) != 0) ++n;
  return n;
}

int32_t NombreMaitresDeStageAvecPortableValide(const TypeLongSet& aEnsemble)
{
  // The lambda takes no argument: it reads the master that CompterDansEnsemble has made current.
  return CompterDansEnsemble(UniteMaitreDeStage, aEnsemble, [] {
    return AutorisationSMSMaitreDeStage() != 0 && NumeroTelephoneValide(MaitresDeStage_detail::Portable());
  });
}

int32_t NombreMaitresDeStageSansPortable(const TypeLongSet& aEnsemble)
{
  return CompterDansEnsemble(UniteMaitreDeStage, aEnsemble, [] {
    // Refusing SMS counts as having no mobile number, even when one is recorded.
    return AutorisationSMSMaitreDeStage() == 0 || MaitresDeStage_detail::Portable().empty();
  });
}

int32_t NombreMaitresDeStagePortableInvalide(const TypeLongSet& aEnsemble)
{
  return CompterDansEnsemble(UniteMaitreDeStage, aEnsemble, [] {
    // Masters who refuse SMS are left out here, as they are already counted by
    // NombreMaitresDeStageSansPortable.
    return AutorisationSMSMaitreDeStage() != 0 && !NumeroTelephoneValide(MaitresDeStage_detail::Portable());
  });
}

bool AjouterIdentMaitreDeStage(void* aEnsemble)
{
  // aEnsemble must point to a TypeLongSet, since the cast checks nothing. This callback collects
  // references.
  LongSetAjouter(UniteMaitreDeStage.Ident(), *static_cast<TypeLongSet*>(aEnsemble));
  return false;
}

bool AjouterNumeroMaitreDeStage(void* aEnsemble)
{
  // Collects record numbers, not references; the two kinds must not be mixed in one set.
  LongSetAjouter(XiNumeroCourant(UniteMaitreDeStage.Handle()), *static_cast<TypeLongSet*>(aEnsemble));
  return false;
}

namespace DEntreprise = DispositionEntreprise;
void NomEntreprise(std::string& aTexte) { aTexte = UniteEntreprise.Texte(DEntreprise::Nom, 50); }
void Adresse1Entreprise(std::string& aTexte) { aTexte = UniteEntreprise.Texte(DEntreprise::Adresse1, 50); }
void Adresse2Entreprise(std::string& aTexte) { aTexte = UniteEntreprise.Texte(DEntreprise::Adresse2, 50); }
void CodePostalEntreprise(std::string& aTexte) { aTexte = UniteEntreprise.Texte(DEntreprise::CodePostal, 10); }
void VilleEntreprise(std::string& aTexte) { aTexte = UniteEntreprise.Texte(DEntreprise::Ville, 30); }
// The "De" forms of the company share one helper, so company 0 gives an empty text and the current
// company stays in place.
void NomEntrepriseDe(uint32_t e, std::string& t) { MaitresDeStage_detail::De(UniteEntreprise, e, DEntreprise::Nom, 50, t); }
void Adresse1EntrepriseDe(uint32_t e, std::string& t) { MaitresDeStage_detail::De(UniteEntreprise, e, DEntreprise::Adresse1, 50, t); }
void Adresse2EntrepriseDe(uint32_t e, std::string& t) { MaitresDeStage_detail::De(UniteEntreprise, e, DEntreprise::Adresse2, 50, t); }
void CodePostalEntrepriseDe(uint32_t e, std::string& t)
{
  MaitresDeStage_detail::De(UniteEntreprise, e, DEntreprise::CodePostal, 10, t);
}
void VilleEntrepriseDe(uint32_t e, std::string& t) { MaitresDeStage_detail::De(UniteEntreprise, e, DEntreprise::Ville, 30, t); }
