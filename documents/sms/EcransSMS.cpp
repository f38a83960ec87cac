/*
 * Works out the recipients, labels, summaries and preview for sending SMS messages to pupils'
 * contacts. The recipients are gathered into a set, which is then counted in three ways and turned
 * into the summary texts. The recipient walk, the title and the preview move a table's current
 * record and put it back by stacking the position. Saving a model's text does not: it leaves the
 * table on that model.
 */
#include "documents/sms/EcransSMS.h"

#include "documents/sms/SMSType.h"
#include "store/Traduction.h"
#include "store/Xi.h"
#include "tables/personnes/Eleves.h"

uint8_t OrthographeDirecteSMS = 1;
uint8_t GenreSelectionSMS = 0;

namespace EcransSMS_detail {
// Reads the pupil the walk is currently on; aEnsemble must point to a TypeLongSet. Historical
// pupils are left out.
bool AjouterSiActif(void* aEnsemble) {
  if (!EleveHistorique()) LongSetAjouter(XiNumeroCourant(UniteEleve.Handle()), *static_cast<TypeLongSet*>(aEnsemble));
  return false;
}
}  // namespace EcransSMS_detail

// Returns a translation key, not a text to display, and an empty string when the message is
// acceptable. The length comes from LongueurTexteSMS, not from the byte count: 160 passes, 161 is
// refused.
std::string ControlerMessageSMS(const std::string& aTexte) {
  if (aTexte.empty()) return "EcnApercuSMSMessageVide";
  if (LongueurTexteSMS(aTexte) > 160) return "EcnApercuSMSLimitesA160Caracteres";
  return "";
}

// 0 and 1 take the singular, as French does; the plural starts at 2.
std::string LibelleChoixSelectionnesSMS(int32_t aNombre) {
  return TraduireCle(aNombre > 1 ? "EcnEditionEtEnvoiSMSSelectionnes" : "EcnEditionEtEnvoiSMSSelectionne") + "(" +
         std::to_string(aNombre) + ")";
}

std::string LibelleChoixExtraitsSMS(uint32_t aNombre) {
  return TraduireCle("EcnEditionEtEnvoiSMSExtraits") + "(" + std::to_string(aNombre) + ")";
}

// Genre 0 takes the view's selection; any other value takes the marked pupils who aren't
// historical, or nobody when the pupil table doesn't exist. Earlier recipients are discarded in
// both cases. The two sets must be distinct, since the destination is released before the copy.
void CalculerDestinatairesSMS(uint8_t aGenre, const TypeLongSet& aSelectionVue, TypeLongSet& aDestinataires) {
  if (aGenre == 0) {
    // The copy makes its own storage: the previous one is released first.
    LongSetLiberer(aDestinataires);
    LongSetCopier(aSelectionVue, aDestinataires);
    return;
  }
  LongSetReinitialiser(aDestinataires);
  if (UniteEleve.Existe()) {
    UniteEleve.EmpilerPosition();
    PourChaqueEleveMarque(&EcransSMS_detail::AjouterSiActif, &aDestinataires);
    UniteEleve.DepilerPosition();
  }
}

// Each number picks its own singular or plural. With 3 pupils selected, 2 reachable, 1 without SMS
// and 0 bad numbers, the first text uses two plurals and the error text two singulars.
TypeInfosSelectionSMS InfosSelectionSMS(bool aExtraits, int32_t aNombre, int32_t aJoignables, int32_t aSansSMS,
                                        int32_t aMauvaisNumero) {
  TypeInfosSelectionSMS r;
  // With no pupils, the result keeps its default values and no text is built.
  if (aNombre == 0) return r;
  r.PanelVisible = true;
  const char* lNom =
      aExtraits ? (aNombre < 2 ? "EcnEditionEtEnvoiSMSEleveExtrait" : "EcnEditionEtEnvoiSMSElevesExtraits")
                : (aNombre < 2 ? "EcnEditionEtEnvoiSMSEleveSelectionne" : "EcnEditionEtEnvoiSMSElevesSelectionnes");
  r.TexteEleves =
      std::to_string(aNombre) + " " + TraduireCle(lNom) + " - " + std::to_string(aJoignables) + " " +
      TraduireCle(aJoignables < 2 ? "EcnEditionEtEnvoiSMSSMSSeraEnvoye" : "EcnEditionEtEnvoiSMSSMSSerontEnvoyes");
  if (aSansSMS == 0 && aMauvaisNumero == 0) return r;
  r.ErreurVisible = true;
  r.TexteErreur = std::to_string(aSansSMS) + " " +
                  TraduireCle(aSansSMS < 2 ? "EcnEditionEtEnvoiSMSEleveSansSMS" : "EcnEditionEtEnvoiSMSElevesSansSMS") +
                  " - " + std::to_string(aMauvaisNumero) + " " +
                  TraduireCle(aMauvaisNumero < 2 ? "EcnEditionEtEnvoiSMSEleveAvecMauvaisSMS"
                                                 : "EcnEditionEtEnvoiSMSElevesAvecMauvaisSMS");
  return r;
}

TypeInfosSelectionSMS InfosDestinatairesSMS(bool aExtraits, const TypeLongSet& aDestinataires) {
  return InfosSelectionSMS(aExtraits, aDestinataires.Nombre, NombreElevesJoignablesParSMS(aDestinataires),
                           NombreElevesSansResponsableSMS(aDestinataires),
                           NombreElevesPortableInvalide(aDestinataires));
}

// Falls back to the bare phrase when the pupil table doesn't exist or the pupil isn't found.
std::string TitreApercuSMS(uint32_t aEleve) {
  std::string r = TraduireCle("EcnApercuSMSEnvoiDuSMSAuxResponsablesDe");
  if (!UniteEleve.Existe()) return r;
  UniteEleve.EmpilerPosition();
  if (UniteEleve.AllerA(aEleve)) {
    std::string lPrenom;
    PrenomUsuelEleve(lPrenom);
    r += " " + lPrenom + " " + UniteEleve.Texte(DispositionEleve::Nom, 25);
  }
  UniteEleve.DepilerPosition();
  return r;
}

std::string MessageApercuSMS(uint32_t aEleve, uint32_t aModele) {
  if (!UniteSMSType.Existe()) return "";
  UniteSMSType.EmpilerPosition();
  std::string r;
  // Model 0 or an unknown model gives an empty preview; both still reach the line that restores
  // the position.
  if (aModele != 0 && UniteSMSType.AllerA(aModele))
    r = RemplacerVariablesSMS(UniteSMSType.Texte(DispositionSMSType::Texte, 160), aEleve);
  UniteSMSType.DepilerPosition();
  return r;
}

bool SauverTexteModeleSMS(uint32_t aModele, const std::string& aTexte) {
  if (!UniteSMSType.Existe() || aModele == 0 || !UniteSMSType.AllerA(aModele)) return false;
  // Cut before comparing, so a longer text whose first 160 bytes match the stored one counts as
  // unchanged and nothing is written.
  const std::string lTexte = aTexte.substr(0, 160);
  if (lTexte == UniteSMSType.Texte(DispositionSMSType::Texte, 160)) return true;
  // Receives only the text, so it relies on the AllerA above having made the model current.
  return ModifierTexteSMSType(lTexte);
}
