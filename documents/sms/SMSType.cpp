/*
 * Manages the model texts for messages: creates and changes them, refuses or carries out their
 * deletion, and puts a pupil's first name into a text. SupprimerSMSType first asks the replaceable
 * tests in Utilisations whether absences, late arrivals or follow-ups use the model;
 * CascadeSuppression sets to 0 the links held by reasons and messages. The tests and changes act
 * on the current record of UniteSMSType, which the caller must have placed.
 */
#include "documents/sms/SMSType.h"

#include <cstring>

#include "documents/NumerosDocuments.h"
#include "documents/courriers/LettresTypes.h"
#include "documents/sms/SMS.h"
#include "link/CodeTraitement.h"
#include "platform/Cp1252.h"
#include "platform/ShortString.h"
#include "store/Traduction.h"
#include "store/Xi.h"
#include "tables/personnes/Eleves.h"
#include "tables/references/Motifs.h"
#include "ui/VclDialogue.h"

namespace SMSType_detail {
using G = GenreChampImage;
namespace D = DispositionSMSType;

TypeDescriptionTable Description() {
  const TypeIndexTable lParNom{true, {{D::Nom, 21, &ComparaisonString}}};
  return {"TableSMSType",
          NumeroTableDocuments::SMSType,
          0x6D,
          D::Taille,
          D::TailleImage,
          {{G::Texte, D::Nom, 4, 20}, {G::Texte, D::Texte, 25, 160}, {G::Copie, D::Genre, 186, 1}},
          {{false, {{D::Genre, 1, &ComparaisonCaracteres}}}, lParNom}};
}

bool DansAbsenceParDefaut(uint32_t n) {
  return EnregistrementLieDansTable(NumeroTableDocuments::Absence, NumeroTableDocuments::SMSType, n);
}
bool DansRetardParDefaut(uint32_t n) {
  return EnregistrementLieDansTable(NumeroTableDocuments::Retard, NumeroTableDocuments::SMSType, n);
}
bool DansSuivisParDefaut(uint32_t n) {
  return EnregistrementLieDansTable(NumeroTableDocuments::Suivis, NumeroTableDocuments::SMSType, n);
}

// The static is built at the first call, so it does not depend on the order in which globals are
// initialised. Returning a reference lets callers replace single tests.
TypeUtilisationsSMSType& Utilisations() {
  static TypeUtilisationsSMSType u{&DansAbsenceParDefaut, &DansRetardParDefaut, &DansSuivisParDefaut};
  return u;
}


// What a walk needs to compare one link field with a model's number; Effacer is null when
// UtiliseDans only searches.
struct TEffacement {
  TUniteTable* Unite;
  uint16_t Offset;
  uint32_t Numero;
  bool (*Effacer)(uint32_t);
};

bool Effacer(void* aDonnees) {
  auto* e = static_cast<TEffacement*>(aDonnees);
  // The callback changes the record the walk stands on, so the comparison must come first to spare
  // links to other models.
  if (e->Unite->Valeur32(e->Offset) == e->Numero) e->Effacer(0);
  return false;
}

void EffacerDans(TUniteTable& aUnite, uint16_t aOffset, uint32_t aNumero, bool (*aEffacer)(uint32_t)) {
  if (!aUnite.Existe()) return;
  TEffacement e{&aUnite, aOffset, aNumero, aEffacer};
  aUnite.PourChaque(1, &Effacer, &e);
}

bool UtiliseDans(TUniteTable& aUnite, uint16_t aOffset) {
  const uint32_t n = UniteSMSType.NumeroCourant();
  if (!aUnite.Existe() || n == 0) return false;
  TEffacement e{&aUnite, aOffset, n, nullptr};
  return aUnite.PourChaque(
      1,
      [](void* d) {
        auto* x = static_cast<TEffacement*>(d);
        // One linked record is enough to answer yes; this result becomes that of the walk.
        return x->Unite->Valeur32(x->Offset) == x->Numero;
      },
      &e);
}

}  // namespace SMSType_detail

TUniteSMSType::TUniteSMSType() : TUniteTable(SMSType_detail::Description()) {}
TUniteSMSType UniteSMSType;

std::vector<uint8_t> TUniteSMSType::RequeteCreation(const uint8_t* e) {
  namespace D = DispositionSMSType;
  std::vector<uint8_t> r(D::TailleCreation, 0);
  ShortString<20> lNom;
  lNom.Lire(e + D::Nom);
  lNom.Ecrire(r.data());
  // The order has its own layout: name in bytes 0 to 20, kind at 21, text from 22. In the file
  // image the text comes before the kind.
  r[21] = e[D::Genre];
  ShortString<160> lTexte;
  lTexte.Lire(e + D::Texte);
  lTexte.Ecrire(r.data() + 22);
  return r;
}

void TUniteSMSType::CascadeSuppression() {
  // Reasons and messages stay and lose only their link, so SuppressionSMSTypeImpossible does not
  // count them as obstacles. A message has its own copy of the text.
  const uint32_t n = XiNumeroCourant(Handle());
  SMSType_detail::EffacerDans(UniteMotifAbsence, DispositionMotifAbsence::SMSType, n, &ModifierSMSTypeMotifAbsence);
  SMSType_detail::EffacerDans(UniteMotifRetard, DispositionMotifRetard::SMSType, n, &ModifierSMSTypeMotifRetard);
  SMSType_detail::EffacerDans(UniteSMS, DispositionSMS::Modele, n, &ModifierSMSTypeSMS);
}

void ViderEnregistrementSMSType(uint8_t* aEnregistrement) {
  std::memset(aEnregistrement, 0, DispositionSMSType::Taille);
}

std::string MotCleSMSPrenom() { return Utf8VersCp1252("Prénom de l'élève"); }

std::string LibelleSMSType() { return UniteSMSType.Texte(DispositionSMSType::Nom, 20); }

std::string LibelleGenreSMSType() {
  switch (UniteSMSType.Octet(DispositionSMSType::Genre)) {
    case 0:
      return TraduireCle("ZelSMSTypeEleves");
    case 1:
      return TraduireCle("ZelSMSTypeProfesseurs");
    default:
      return TraduireCle("ZelSMSTypeResponsables");
  }
}

bool PourChaqueSMSType(TypeRappelTable aRappel, void* aDonnees) {
  return UniteSMSType.PourChaque(0, aRappel, aDonnees);
}

TypeUtilisationsSMSType& UtilisationsSMSType() { return SMSType_detail::Utilisations(); }
void ReinitialiserUtilisationsSMSType() {
  SMSType_detail::Utilisations() = {&SMSType_detail::DansAbsenceParDefaut, &SMSType_detail::DansRetardParDefaut,
                                    &SMSType_detail::DansSuivisParDefaut};
}

bool SMSTypeUtiliseDansAbsence() {
  auto f = UtilisationsSMSType().DansAbsence;
  // A test set to null counts as not used.
  return f && f(UniteSMSType.NumeroCourant());
}
bool SMSTypeUtiliseDansRetard() {
  auto f = UtilisationsSMSType().DansRetard;
  return f && f(UniteSMSType.NumeroCourant());
}
bool SMSTypeUtiliseDansSuivis() {
  auto f = UtilisationsSMSType().DansSuivis;
  return f && f(UniteSMSType.NumeroCourant());
}
bool SMSTypeUtiliseDansMotifAbsence() {
  return SMSType_detail::UtiliseDans(UniteMotifAbsence, DispositionMotifAbsence::SMSType);
}
bool SMSTypeUtiliseDansMotifRetard() {
  return SMSType_detail::UtiliseDans(UniteMotifRetard, DispositionMotifRetard::SMSType);
}

bool SuppressionSMSTypeImpossible() {
  std::string lCle;
  // Each later test overwrites the key, so a single reason is shown: a model used in both late
  // arrivals and follow-ups reports the follow-ups.
  if (SMSTypeUtiliseDansRetard()) lCle = "ZelSMSTypeSMSTypeUtiliseeDansRetard";
  if (SMSTypeUtiliseDansAbsence()) lCle = "ZelSMSTypeSMSTypeUtiliseeDansAbsence";
  if (SMSTypeUtiliseDansSuivis()) lCle = "ZelSMSTypeSMSTypeUtiliseeDansCourrierEnvoye";
  if (lCle.empty()) return false;
  MessageKal(true, TraduireCle("ZelSMSTypeSuppressionImpossible") + "\r\n" + TraduireCle(lCle), "", 3, bmkFermer);
  return true;
}

bool CreerSMSType(const std::string& aNom, uint8_t aGenre, const std::string& aTexte) {
  namespace D = DispositionSMSType;
  std::vector<uint8_t> e(D::Taille, 0);
  ShortString<20>(aNom).Ecrire(e.data() + D::Nom);
  ShortString<160>(aTexte).Ecrire(e.data() + D::Texte);
  e[D::Genre] = aGenre;
  return UniteSMSType.Creer(CM_CREER_SMSTYPE, e.data());
}

bool ModifierLibelleSMSType(const std::string& aNom) {
  uint8_t v[21];
  ShortString<20>(aNom).Ecrire(v);
  return UniteSMSType.ModifierChamp(CM_MODIFIER_LIBELLE_SMSTYPE, DispositionSMSType::Nom, v, sizeof v);
}

bool ModifierTexteSMSType(const std::string& aTexte) {
  uint8_t v[161];
  ShortString<160>(aTexte).Ecrire(v);
  return UniteSMSType.ModifierChamp(CM_MODIFIER_TEXTE_SMSTYPE, DispositionSMSType::Texte, v, sizeof v);
}

bool ModifierGenreSMSType(uint8_t aGenre) {
  return UniteSMSType.ModifierChamp(CM_MODIFIER_GENRE_SMSTYPE, DispositionSMSType::Genre, &aGenre, 1);
}

void SupprimerSMSType() {
  if (!UniteSMSType.Existe() || SuppressionSMSTypeImpossible()) return;
  UniteSMSType.Supprimer(CM_SUPPRIMER_SMSTYPE);
}

std::string RemplacerVariablesSMS(const std::string& aTexte, uint32_t aEleve) {
  // Stays empty when the pupil is not found; the markers are then simply removed from the text.
  std::string lPrenom;
  if (UniteEleve.Existe()) {
    UniteEleve.EmpilerPosition();
    if (UniteEleve.AllerA(aEleve)) PrenomUsuelEleve(lPrenom);
    UniteEleve.DepilerPosition();
  }
  // Case folds ASCII letters only: "É" and "é" stay apart, as in the letters.
  const std::string lMarqueur = MinusculesCp1252("\xAB" + MotCleSMSPrenom() + "\xBB");
  // The search runs in the folded copy and the cutting in the original, so folding must keep each
  // character at its position.
  const std::string lPlie = MinusculesCp1252(aTexte);
  std::string r;
  size_t i = 0;
  // With the first name "Léa", "Bonjour «Prénom de l'élève»!" has its marker at 8; the 19
  // characters are skipped, i becomes 27, and the final "!" is added after the loop to give
  // "Bonjour Léa!". An inserted name is not searched again.
  for (size_t p; (p = lPlie.find(lMarqueur, i)) != std::string::npos; i = p + lMarqueur.size())
    r += aTexte.substr(i, p - i) + lPrenom;
  return r + aTexte.substr(i);
}

size_t LongueurTexteSMS(const std::string& aTexte) {
  size_t n = 0;
  for (size_t i = 0; i < aTexte.size(); ++i) {
    // Counts each line feed as a full CR LF pair: "a\nb" and "a\r\nb" both give 4. The existing
    // pair is taken in one step, as its line feed would otherwise count as 2 after the carriage
    // return's 1.
    if (aTexte[i] == '\r' && i + 1 < aTexte.size() && aTexte[i + 1] == '\n') {
      n += 2;
      ++i;
    } else {
      n += aTexte[i] == '\n' ? 2 : 1;
    }
  }
  return n;
}
