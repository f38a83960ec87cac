// The SMS screens' rules and the live French spelling of the model editor.
#include "documents/sms/EcransSMS.h"

#include <gtest/gtest.h>

#include <QTextDocument>
#include <QTextLayout>

#include "documents/sms/Orthographe.h"
#include "documents/sms/SMSType.h"
#include "platform/Cp1252.h"
#include "store/Traduction.h"
#include "tables/personnes/Eleves.h"
#include "tables/testsupport/CaptureLien.h"
#include "tables/testsupport/RemplirTable.h"

namespace EcransSMS_test_detail {
// Checks the decisions behind the SMS windows without opening one: the length rule, the captions,
// the recipient sets, the preview text and the saving of a model. Each test starts with newly
// created pupil and model tables, and the teardown frees every registered table, so records do not
// pass from one test to the next. The spelling test needs neither table, but it depends on an
// installed dictionary and is skipped without one.
class EcransSMS : public ::testing::Test {
 protected:
  void SetUp() override {
    UniteEleve.CreerTable();
    UniteSMSType.CreerTable();
  }
  void TearDown() override {
    for (TUniteTable* u : UnitesTables()) u->LibererTable();
  }
};
}  // namespace EcransSMS_test_detail
using EcransSMS_test_detail::EcransSMS;

TEST_F(EcransSMS, RegleDesCentSoixanteCaracteres) {
  EXPECT_EQ(ControlerMessageSMS(""), "EcnApercuSMSMessageVide");
  EXPECT_EQ(ControlerMessageSMS(std::string(160, 'a')), "");
  EXPECT_EQ(ControlerMessageSMS(std::string(161, 'a')), "EcnApercuSMSLimitesA160Caracteres");
  // Two lines of 80: 162 with the line break, whichever form the editor gives it.
  EXPECT_EQ(ControlerMessageSMS(std::string(80, 'a') + "\r\n" + std::string(80, 'a')),
            "EcnApercuSMSLimitesA160Caracteres");
  // A bare "\n" is weighed as two characters: 80 + 2 + 78 = 160, exactly the limit, so the message
  // passes.
  EXPECT_EQ(ControlerMessageSMS(std::string(80, 'a') + "\n" + std::string(78, 'a')), "");
}

TEST_F(EcransSMS, LibellesEtInformations) {
  EXPECT_EQ(LibelleChoixSelectionnesSMS(1), TraduireCle("EcnEditionEtEnvoiSMSSelectionne") + "(1)");
  EXPECT_EQ(LibelleChoixSelectionnesSMS(3), TraduireCle("EcnEditionEtEnvoiSMSSelectionnes") + "(3)");
  EXPECT_EQ(LibelleChoixExtraitsSMS(2), TraduireCle("EcnEditionEtEnvoiSMSExtraits") + "(2)");
  EXPECT_FALSE(InfosSelectionSMS(false, 0, 0, 0, 0).PanelVisible);
  TypeInfosSelectionSMS i = InfosSelectionSMS(false, 3, 3, 0, 0);
  EXPECT_TRUE(i.PanelVisible);
  EXPECT_FALSE(i.ErreurVisible);
  EXPECT_EQ(i.TexteEleves, "3 " + TraduireCle("EcnEditionEtEnvoiSMSElevesSelectionnes") + " - 3 " +
                               TraduireCle("EcnEditionEtEnvoiSMSSMSSerontEnvoyes"));
  // One marked pupil, none reachable, one without SMS: the singular captions serve for 0 as well
  // as for 1, and a single pupil without SMS is enough to show the error line.
  i = InfosSelectionSMS(true, 1, 0, 1, 0);
  EXPECT_EQ(i.TexteEleves, "1 " + TraduireCle("EcnEditionEtEnvoiSMSEleveExtrait") + " - 0 " +
                               TraduireCle("EcnEditionEtEnvoiSMSSMSSeraEnvoye"));
  EXPECT_TRUE(i.ErreurVisible);
  EXPECT_EQ(i.TexteErreur, "1 " + TraduireCle("EcnEditionEtEnvoiSMSEleveSansSMS") + " - 0 " +
                               TraduireCle("EcnEditionEtEnvoiSMSEleveAvecMauvaisSMS"));
}

TEST_F(EcransSMS, DestinatairesApercuEtSauvegarde) {
  TCaptureLien lien(false);
  std::vector<uint8_t> e(DispositionEleve::Taille, 0);
  EcrireTexte(e, DispositionEleve::Nom, "DURAND");
  EcrireTexte(e, DispositionEleve::Prenom, "ANNE");
  e[DispositionEleve::Marque] = 1;
  const uint32_t a = InsererEnregistrement(UniteEleve, 1, e);
  e[DispositionEleve::Historique] = 1;  // archived: left out of the marked pupils
  InsererEnregistrement(UniteEleve, 2, e);
  TypeLongSet lVue{}, lDestinataires{};
  LongSetInitialiser(lVue);
  LongSetInitialiser(lDestinataires);
  LongSetAjouter(7, lVue);
  LongSetAjouter(9, lVue);
  CalculerDestinatairesSMS(0, lVue, lDestinataires);
  EXPECT_EQ(lDestinataires.Nombre, 2);
  // The destination still holds the two entries of the previous call, so a count of 1 also proves
  // that the set is emptied before it is filled.
  CalculerDestinatairesSMS(1, lVue, lDestinataires);
  ASSERT_EQ(lDestinataires.Nombre, 1);
  EXPECT_EQ(lDestinataires.Elements[0], a);
  LongSetLiberer(lVue);
  LongSetLiberer(lDestinataires);

  // \xAB and \xBB are the CP1252 guillemets around the keyword. The preview replaces them along
  // with it, and the stored "ANNE" comes out as "Anne".
  ASSERT_TRUE(CreerSMSType("Absence", 0, "Bonjour, \xAB" + MotCleSMSPrenom() + "\xBB est absent."));
  const uint32_t m = XiNumeroCourant(UniteSMSType.Handle());
  EXPECT_EQ(MessageApercuSMS(a, m), "Bonjour, Anne est absent.");
  EXPECT_EQ(TitreApercuSMS(a), TraduireCle("EcnApercuSMSEnvoiDuSMSAuxResponsablesDe") + " Anne DURAND");
  // The save-and-send button keeps the first 160 characters.
  EXPECT_TRUE(SauverTexteModeleSMS(m, std::string(170, 'z')));
  ASSERT_TRUE(UniteSMSType.AllerA(m));
  EXPECT_EQ(UniteSMSType.Texte(DispositionSMSType::Texte, 160), std::string(160, 'z'));
}

TEST_F(EcransSMS, OrthographeFrancaise) {
  TVerificateurOrthographe& v = TVerificateurOrthographe::Programme();
  if (!v.Disponible()) GTEST_SKIP() << "no French Hunspell dictionary installed";
  EXPECT_TRUE(v.Correct(QString::fromUtf8("élève")));
  EXPECT_FALSE(v.Correct(QStringLiteral("bonjuor")));
  const auto lInconnus = v.MotsInconnus(QString::fromUtf8("Bonjuor, l'élève est absnet le 12/03."));
  ASSERT_EQ(lInconnus.size(), 2u);
  // Pairs are start and length in QString characters, so an accented letter counts as one:
  // "absnet" starts at 21. The elided "l'", the comma and the date are not reported.
  EXPECT_EQ(lInconnus[0], (std::pair<int, int>{0, 7}));
  EXPECT_EQ(lInconnus[1], (std::pair<int, int>{21, 6}));

  // Live check: the unknown word gets the wave underline, only while active.
  QTextDocument d;
  d.setPlainText(QString::fromUtf8("Votre enfant est absnet"));
  TOrthographeDirecte o(&d, &v);
  // No event loop runs here, so the check is requested directly before the formats are read.
  o.rehighlight();
  // The underline is looked for in the block's layout, as a format range over "absnet" (start 17,
  // length 6), because it is not part of the text's own character formats.
  auto lSouligne = [&] {
    for (const QTextLayout::FormatRange& r : d.firstBlock().layout()->formats())
      if (r.start == 17 && r.length == 6 && r.format.underlineStyle() == QTextCharFormat::WaveUnderline) return true;
    return false;
  };
  EXPECT_TRUE(lSouligne());
  o.DefinirActive(false);
  EXPECT_FALSE(lSouligne());
}
