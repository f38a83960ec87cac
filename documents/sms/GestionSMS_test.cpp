// The SMS client against a loopback HTTP responder: batches, request line,
// headers and scrambled body, answer codes and their messages, identifiers.
#include "documents/sms/GestionSMS.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <pugixml.hpp>

#include "documents/testsupport/RepondeurHttp.h"
#include "platform/Format.h"
#include "platform/RegistreFichier.h"
#include "store/Traduction.h"
#include "ui/VclDialogue.h"
#include "users/ParametresInternet.h"

namespace GestionSMS_test_detail {
// One captured message box: its text, title, kind and set of buttons.
struct TMessage {
  std::string Texte, Titre;
  uint8_t Genre, Boutons;
};

// Keeps each test apart from the user's settings and from the other tests: a temporary settings
// folder, a hook that records message boxes, and an empty set of used identifiers.
class GestionSMS : public ::testing::Test {
 protected:
  // Static because Capturer is installed as a plain function pointer and has no fixture object.
  static std::vector<TMessage>& Messages() {
    static std::vector<TMessage> m;
    return m;
  }
  static int Capturer(bool, const std::string& t, const std::string& c, uint8_t g, uint8_t b, TControl*, int, int, int,
                      bool) {
    Messages().push_back({t, c, g, b});
    return mrOk;
  }
  void SetUp() override {
    // The process number in the name keeps test programs that run at the same time out of each
    // other's folder.
    FDossier = std::filesystem::temp_directory_path() / ("vestral-sms-" + std::to_string(getpid()));
    std::filesystem::create_directories(FDossier);
    setenv("VESTRAL_CONFIG_DIR", FDossier.c_str(), 1);
    // The earlier hook is kept and put back in TearDown.
    FCrochet = CrochetMessageKal;
    CrochetMessageKal = &Capturer;
    Messages().clear();
    // The set of identifiers lasts for the whole process; a stamp used by an earlier test would
    // push the expected one to the next second.
    OublierIdentifiantsSMS();
  }
  void TearDown() override {
    CrochetMessageKal = FCrochet;
    unsetenv("VESTRAL_CONFIG_DIR");
    std::filesystem::remove_all(FDossier);
  }
  // Points the client at a responder on this machine. It needs the responder's port, so the
  // responder is made first, and the setting must be written before the send reads it.
  void Adresse(uint16_t aPort) {
    TRegistreFichier::Ecrire(CleServiceSMS, "AdresseServiceSMS",
                             TValeurRegistre::DeChaine("http://127.0.0.1:" + std::to_string(aPort)));
  }
  static TypeEnteteSMS Entete() { return {"12345", "0750001A", "VESTRAL", "8", "0", "1", "4"}; }
  // Elements are numbered from 1. The whole element is assigned, so its status and reason are
  // reset too.
  static void Remplir(TypeListeSMS& l, uint32_t n) {
    for (uint32_t i = 1; i <= n; ++i)
      l[i] = {"id" + std::to_string(i), "0612345678", "Message " + std::to_string(i), 0, "", 0};
  }
  // Packs an answer the way the client expects it: "xml=" in clear, the declaration and the body
  // scrambled.
  static std::string Reponse(const std::string& aCorps) {
    return "xml=" + BrouillerTexteSMS("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + aCorps);
  }
  // An answer with code c. The MESSAGE element appears when a text is given, and aVersion lets a
  // test cause the version error.
  static std::string Code(const std::string& c, const std::string& aMessage = "", const char* aVersion = "2.0") {
    std::string m = aMessage.empty() ? "" : "<MESSAGE>" + aMessage + "</MESSAGE>";
    return Reponse(std::string("<QSMS VERSION=\"") + aVersion + "\"><REPONSE>" + c + "</REPONSE>" + m + "</QSMS>");
  }
  // The document of a request, unscrambled, parsed.
  static void Document(const TRequeteHttp& r, pugi::xml_document& d) {
    // A failed ASSERT leaves this helper and not the test that called it, so the test goes on with
    // an empty document.
    ASSERT_EQ(r.Corps.substr(0, 4), "xml=");
    const std::string t = DebrouillerTexteSMS(r.Corps.substr(4));
    ASSERT_EQ(t.substr(0, 43), "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>");
    ASSERT_TRUE(d.load_buffer(t.data(), t.size(), pugi::parse_default, pugi::encoding_latin1));
  }

  std::filesystem::path FDossier;
  TProcMessageKal FCrochet = nullptr;
};
}  // namespace GestionSMS_test_detail
using GestionSMS_test_detail::GestionSMS;

// Pins the exact bytes in both directions. A round trip alone would still pass if both functions
// changed together, and the other end could then no longer read the requests.
TEST_F(GestionSMS, VecteurDuBrouilleur) {
  // Default keys K 0x6B2F, M 0x0F3B, A 0x1D87.
  EXPECT_EQ(BrouillerTexteSMS("<?xml"), std::string("\x57\x80\x87\x33\x82", 5));
  EXPECT_EQ(BrouillerTexteSMS("A\xE9"), std::string("\x2A\xFB", 2));
  EXPECT_EQ(DebrouillerTexteSMS(std::string("\x57\x80\x87\x33\x82", 5)), "<?xml");
}

TEST_F(GestionSMS, DeuxCentCinquanteMessagesEnTroisLots) {
  // One prepared answer per expected post. The first field tells the responder to close without
  // answering; here it is false throughout.
  TRepondeurHttp h({{false, 200, Code("0")}, {false, 200, Code("0")}, {false, 200, Code("0")}});
  Adresse(h.Port());
  auto l = std::make_unique<TypeListeSMS>();
  Remplir(*l, 250);
  (*l)[7].Message = "T\xE9l\xE9phone " + std::string(200, 'x');
  EXPECT_TRUE(EnvoyerSMS(Entete(), 250, *l));
  EXPECT_TRUE(Messages().empty());
  const auto r = h.Requetes();
  ASSERT_EQ(r.size(), 3u);
  const size_t lAttendus[] = {100, 100, 50};
  // Runs on from batch to batch, so the loop shows that identifiers 1 to 250 each go out once and
  // in order.
  uint32_t lNumero = 1;
  for (size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(r[k].Ligne, "POST /4DACTION/QSMS_REQUETE_SMS HTTP/1.0");
    for (const char* e : {"Content-Type: application/xml", "Accept: text/html, */*",
                          "User-Agent: Mozilla/3.0 (compatible; Indy Library)"})
      EXPECT_NE(r[k].Entetes.find(e), std::string::npos) << e;
    EXPECT_EQ(r[k].Entetes.find("Authorization"), std::string::npos);
    const std::string t = DebrouillerTexteSMS(r[k].Corps.substr(4));
    // The declaration is 43 characters long, so a find at 43 means that the root follows it
    // directly, with its attributes in exactly this order.
    EXPECT_EQ(t.find("<QSMS VERSION=\"2.0\" CLIENT=\"12345\" ETABLISSEMENT=\"0750001A\" PRODUIT=\"VESTRAL\" "
                     "VERSIONPRODUIT=\"8\" SOUSVERSION=\"0\" RELEASE=\"1\" SOUSRELEASE=\"4\">"),
              43u);
    pugi::xml_document d;
    Document(r[k], d);
    size_t n = 0;
    for (pugi::xml_node s : d.child("QSMS").children("SMS")) {
      EXPECT_EQ(std::string(s.attribute("VSSMID").value()), "id" + std::to_string(lNumero));
      EXPECT_EQ(std::string(s.first_attribute().name()), "VSSMID");
      EXPECT_EQ(std::string(s.attribute("TEL").value()), "0612345678");
      ++n;
      ++lNumero;
    }
    // 250 messages make two full batches and one of 50.
    EXPECT_EQ(n, lAttendus[k]);
  }
  // The message of 200 characters goes out cut to 160, as Latin-1 bytes.
  const std::string t = DebrouillerTexteSMS(r[0].Corps.substr(4));
  // "Téléphone " takes 10 of the 160 characters, which leaves 150 of the 200 x. The closing tag
  // right after them shows that nothing more was sent.
  EXPECT_NE(t.find(">T\xE9l\xE9phone " + std::string(150, 'x') + "</SMS>"), std::string::npos);
  // The cut is made in the request; the caller's text keeps its 10 + 200 characters.
  EXPECT_EQ((*l)[7].Message.size(), 210u);
  for (uint32_t i = 1; i <= 250; ++i) EXPECT_EQ((*l)[i].Etat, EtatSMSEnvoye);
}

// Each of elements 2, 3 and 4 lacks one field, so 1 and 5 are sent. Rejected elements do not make
// the result false.
TEST_F(GestionSMS, ElementsIncompletsRejetesSeuls) {
  TRepondeurHttp h({{false, 200, Code("0")}});
  Adresse(h.Port());
  auto l = std::make_unique<TypeListeSMS>();
  Remplir(*l, 5);
  (*l)[2].Telephone.clear();
  (*l)[3].Identifiant.clear();
  (*l)[4].Message.clear();
  EXPECT_TRUE(EnvoyerSMS(Entete(), 5, *l));
  ASSERT_EQ(h.Requetes().size(), 1u);
  pugi::xml_document d;
  Document(h.Requetes()[0], d);
  EXPECT_EQ(std::distance(d.child("QSMS").children("SMS").begin(), d.child("QSMS").children("SMS").end()), 2);
  // Literal values instead of the constants, so that changing a constant makes the test fail.
  EXPECT_EQ((*l)[1].Etat, -1);
  EXPECT_EQ((*l)[1].TexteEtat, "");
  EXPECT_EQ((*l)[2].Etat, 100);
  EXPECT_EQ((*l)[2].TexteEtat, "Num\xE9ro de t\xE9l\xE9phone manquant");
  EXPECT_EQ((*l)[3].TexteEtat, "ID manquant");
  EXPECT_EQ((*l)[4].TexteEtat, "Message vide");
}

TEST_F(GestionSMS, LotSansMessageValideNonPosteEtRienAEnvoyer) {
  TRepondeurHttp h({{false, 200, Code("0")}});
  Adresse(h.Port());
  auto l = std::make_unique<TypeListeSMS>();
  // The first batch of 100 loses all its identifiers and is not posted; element 101 forms the
  // second batch alone. Hence a single request, and a true result without any message.
  Remplir(*l, 101);
  for (uint32_t i = 1; i <= 100; ++i) (*l)[i].Identifiant.clear();
  EXPECT_TRUE(EnvoyerSMS(Entete(), 101, *l));
  EXPECT_EQ(h.Requetes().size(), 1u);
  EXPECT_TRUE(Messages().empty());

  // Zero and one more than the capacity are both refused by the opening check: one box each, and
  // the request count stays at 1.
  EXPECT_FALSE(EnvoyerSMS(Entete(), 0, *l));
  EXPECT_FALSE(EnvoyerSMS(Entete(), CapaciteListeSMS + 1, *l));
  ASSERT_EQ(Messages().size(), 2u);
  EXPECT_EQ(Messages()[0].Texte, TraduireCle("GestionSMSAucunSMSEnvoye"));
  EXPECT_EQ(h.Requetes().size(), 1u);
}

// Each case gives an answer, the expected result and the boxes in the order they must appear, as
// pairs of text and title.
TEST_F(GestionSMS, CodesDeReponse) {
  const std::string crlf = "\r\n", lComm = TraduireCle("GestionSMSErreurCommunication");
  struct Cas {
    const char* nom;
    TReponseHttp reponse;
    bool resultat;
    std::vector<std::pair<std::string, std::string>> messages;
  };
  // The accented literals are split after \xE9 because the next letter, d, is a hexadecimal digit
  // and would be read as part of the escape.
  const std::vector<Cas> cas = {
      {"0", {false, 200, Code("0")}, true, {}},
      {"0+message", {false, 200, Code("0", "Bonjour")}, true, {{"Bonjour", TraduireCle("GestionSMSInformation")}}},
      {"1",
       {false, 200, Code("1")},
       false,
       {{TraduireCle("GestionSMSNonAutorise") + crlf + TraduireCle("GestionSMSImprimerDepuisMenu"), ""}}},
      {"2", {false, 200, Code("2")}, false, {{TraduireCle("GestionSMSNonReference"), ""}}},
      {"3", {false, 200, Code("3")}, false, {{TraduireCle("GestionSMSContratResilie"), ""}}},
      {"4+message",
       {false, 200,
        Code("4",
             "Plus de cr\xE9"
             "dit")},
       false,
       {{"Plus de cr\xE9"
         "dit",
         TraduireCle("GestionSMSInformation")}}},
      {"4", {false, 200, Code("4")}, false, {{Format(TraduireCle("GestionSMSErreurInconnue"), {"4"}), lComm}}},
      {"abc", {false, 200, Code("abc")}, false, {{Format(TraduireCle("GestionSMSErreurInconnue"), {"abc"}), lComm}}},
      {"version 2",
       {false, 200, Code("0", "", "2")},
       false,
       {{TraduireCle("GestionSMSVersionsDifferentes") + crlf + TraduireCle("GestionSMSVeuillezMettreAJour"), lComm}}},
      {"not xml after xml=",
       {false, 200, "xml=" + BrouillerTexteSMS("bonjour")},
       false,
       {{TraduireCle("GestionSMSVersionsDifferentes") + crlf + TraduireCle("GestionSMSVeuillezMettreAJour"), lComm}}},
      {"no REPONSE",
       {false, 200, Reponse("<QSMS VERSION=\"2.0\"/>")},
       false,
       {{TraduireCle("GestionSMSContactezTarvelle"), lComm}}},
      // The service may take a batch and close without a word: that is an
      // acceptance, or the messages would be sent again. An empty answer is not.
      {"closed without answer", {true, 200, ""}, true, {}},
      {"empty body",
       {false, 200, ""},
       false,
       {{TraduireCle("GestionSMSPasDeReponse") + crlf + TraduireCle("GestionSMSContactezTarvelle"), lComm}}},
  };
  // Each case has its own responder and port, so the address setting is rewritten every time.
  for (const Cas& c : cas) {
    Messages().clear();
    TRepondeurHttp h({c.reponse});
    Adresse(h.Port());
    auto l = std::make_unique<TypeListeSMS>();
    Remplir(*l, 1);
    EXPECT_EQ(EnvoyerSMS(Entete(), 1, *l), c.resultat) << c.nom;
    // Fatal on purpose: the loop below indexes the captured messages by the expected count.
    ASSERT_EQ(Messages().size(), c.messages.size()) << c.nom;
    for (size_t i = 0; i < c.messages.size(); ++i) {
      EXPECT_EQ(Messages()[i].Texte, c.messages[i].first) << c.nom;
      EXPECT_EQ(Messages()[i].Titre, c.messages[i].second) << c.nom;
      EXPECT_EQ(Messages()[i].Boutons, bmkFermer);
    }
  }
}

// The second prepared answer would accept, so a single request shows that the client stopped by
// itself after the refusal.
TEST_F(GestionSMS, EchecArreteLesLotsSuivants) {
  TRepondeurHttp h({{false, 200, Code("2")}, {false, 200, Code("0")}});
  Adresse(h.Port());
  auto l = std::make_unique<TypeListeSMS>();
  Remplir(*l, 250);
  // 7 is no status the client sets, so an element still at 7 was not touched.
  for (uint32_t i = 1; i <= 250; ++i) (*l)[i].Etat = 7;
  EXPECT_FALSE(EnvoyerSMS(Entete(), 250, *l));
  EXPECT_EQ(h.Requetes().size(), 1u);
  // Element 100 counts as sent although its batch was refused, because the status is set when the
  // request is built. Element 101 belongs to the batch that was not built.
  EXPECT_EQ((*l)[100].Etat, -1);
  EXPECT_EQ((*l)[101].Etat, 7);
}

TEST_F(GestionSMS, ServeurInjoignableEtStatutHttp) {
  // A port nobody listens on: the failure message with its detail.
  uint16_t lPort;
  {
    // The responder is destroyed at the end of this block, which leaves a port number that was in
    // use a moment ago and has no listener now.
    TRepondeurHttp h({});
    lPort = h.Port();
  }
  Adresse(lPort);
  auto l = std::make_unique<TypeListeSMS>();
  Remplir(*l, 1);
  EXPECT_FALSE(EnvoyerSMS(Entete(), 1, *l));
  ASSERT_EQ(Messages().size(), 1u);
  const std::string lDebut = TraduireCle("GestionSMSErreurEnvoiSMS") + "\r\n" +
                             Format(TraduireCle("GestionSMSErreurVerifiez"), {"\r\n", "\r\n"}) + "\r\n\r\n" +
                             TraduireCle("GestionSMSDetailErreur") + "\r\n";
  // Just the fixed beginning is compared: the detail after it is curl's own wording. The next
  // check makes sure that there is some.
  EXPECT_EQ(Messages()[0].Texte.substr(0, lDebut.size()), lDebut);
  EXPECT_GT(Messages()[0].Texte.size(), lDebut.size());
  EXPECT_EQ(Messages()[0].Titre, TraduireCle("GestionSMSErreurCommunication"));

  Messages().clear();
  // The body would be an acceptance, but with a status outside 200 to 299 it is not read.
  TRepondeurHttp h({{false, 500, Code("0")}});
  Adresse(h.Port());
  EXPECT_FALSE(EnvoyerSMS(Entete(), 1, *l));
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_NE(Messages()[0].Texte.find("HTTP 500"), std::string::npos);
}

TEST_F(GestionSMS, Identifiants) {
  // A fixed clock makes the stamps predictable.
  DefinirHorloge([] { return EncodeDate(2026, 3, 12) + EncodeTime(14, 30, 5, 0); });
  // 1234 modulo 1000 is 234. The call with 234 then meets the same stamp and suffix and moves on
  // from second 05 to 06.
  EXPECT_EQ(IdentifiantSMS(1234), "260312143005234");
  // Never twice in one run: the next free second.
  EXPECT_EQ(IdentifiantSMS(234), "260312143006234");
  // Another suffix makes another identifier, so second 05 can be used again.
  EXPECT_EQ(IdentifiantSMS(7), "260312143005007");
  // Takes the fixed clock away for the tests that follow; the checks above are EXPECTs, so this
  // line is reached even if one fails.
  DefinirHorloge(nullptr);
  EXPECT_DOUBLE_EQ(DateIdentifiantSMS("260312143005234"), EncodeDate(2026, 3, 12) + EncodeTime(14, 30, 5, 0));
  // In turn: eleven digits, a letter among the seconds, month 13, hour 25, and an empty text.
  for (const char* t : {"26031214300", "2603121430a5234", "261312143005234", "260312253005234", ""})
    EXPECT_EQ(DateIdentifiantSMS(t), 0) << t;
}

// The internet settings' proxy carries the request; a port that is not a
// number stops the sending before any request.
TEST_F(GestionSMS, Proxy) {
  // Here the responder plays the proxy.
  TRepondeurHttp h({{false, 200, Code("0")}});
  // Names under .invalid are reserved and do not resolve, so the request can arrive only if it
  // goes through the proxy.
  TRegistreFichier::Ecrire(CleServiceSMS, "AdresseServiceSMS", TValeurRegistre::DeChaine("http://sms.example.invalid"));
  TypeInfosInternet i = ChargerParametresInternet();
  i.UtiliserProxy = true;
  i.ServeurProxy = "127.0.0.1";
  i.PortProxy = "abc";
  EnregistrerParametresInternet(i, false);
  auto l = std::make_unique<TypeListeSMS>();
  Remplir(*l, 1);
  // The port "abc" is refused while the settings are read: one message and no request.
  EXPECT_FALSE(EnvoyerSMS(Entete(), 1, *l));
  EXPECT_EQ(Messages().size(), 1u);
  EXPECT_TRUE(h.Requetes().empty());

  // Same list and address, now with the responder's real port; the settings are read again at each
  // post, so the change takes effect at once.
  i.PortProxy = std::to_string(h.Port());
  EnregistrerParametresInternet(i, false);
  EXPECT_TRUE(EnvoyerSMS(Entete(), 1, *l));
  ASSERT_EQ(h.Requetes().size(), 1u);
  // A request to a proxy carries the whole address in its first line, where a direct one has the
  // path alone.
  EXPECT_EQ(h.Requetes()[0].Ligne, "POST http://sms.example.invalid/4DACTION/QSMS_REQUETE_SMS HTTP/1.0");
}
