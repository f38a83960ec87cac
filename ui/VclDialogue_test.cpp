/*
 * Runs the message box without a user: a Robot hooked into modal forms reads each box as it
 * appears, then plays the next scripted action on it, so the blocking call to MessageKal returns
 * an answer to check. Readings are copied into BoxVue, because the parts of a box belong to one
 * shared form and change with the next message. A robot must therefore exist before the message is
 * raised.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <vector>

#include "platform/BoucleEvenements.h"
#include "testsupport/EnvironnementUi.h"
#include "ui/VCLTimer.h"
#include "ui/VclDialogue.h"

namespace VclDialogue_test_detail {

// What a box looked like when it came on screen.
struct BoxVue {
  std::string Legende;
  std::string Texte;
  int HauteurClient = 0;
  int LargeurClient = 0;
  bool BarreVisible = false;
  int MaxBarre = 0;
  TColor Couleur = 0;
  TColor PixelCadre = 0;
  std::vector<std::pair<std::string, int>> Boutons;  // caption, left (visible ones, left to right)
};

// Caption, colour and size come from the window, but text, bar and buttons come from the shared
// form whose parts it borrows. It must run before the box is answered, since the parts go back
// afterwards.
BoxVue Lire(TCustomForm* f) {
  TKalMessageJPEG* p = KalMessageJPEG();
  BoxVue v;
  v.Legende = f->Caption();
  v.Texte = p->LabelTexte->Caption();
  v.HauteurClient = f->ClientHeight();
  v.LargeurClient = f->ClientWidth();
  v.BarreVisible = p->ScrollBarTitreEtTexte->Visible();
  v.MaxBarre = p->ScrollBarTitreEtTexte->Max();
  v.Couleur = f->Color();
  QImage img = CaptureControle(f);
  // A pixel of the rendered picture proves that the colour is really painted, not just set as a
  // property.
  v.PixelCadre = QRgbVersCouleur(img.pixel(2, f->ClientHeight() - 2));
  std::vector<TKalSpeedButton*> b = {p->BoutonMDBYes, p->BoutonMDBNo, p->BoutonMDBCancel,
                                     p->BoutonMDBOk, p->BoutonMDBYesToAll, p->BoutonMDBNoToAll};
  std::sort(b.begin(), b.end(), [](auto* a, auto* c) { return a->Left() < c->Left(); });
  for (auto* x : b)
    if (x->Visible()) v.Boutons.push_back({x->Caption(), x->Left()});
  return v;
}

// Each box on screen is read, then answered by the next action of the script.
class Robot {
 public:
  // The lambda holds this, so the robot must outlive the calls it answers. The box is recorded
  // before its action, which may close it. Past the end of the script Escape is sent, so a surplus
  // box shows up in Vues instead of being left unanswered.
  explicit Robot(std::vector<std::function<void(TCustomForm*)>> actions) : actions_(std::move(actions)) {
    DefinirCrochetFicheModale([this](TCustomForm* f) {
      Vues.push_back(Lire(f));
      size_t i = Vues.size() - 1;
      if (i < actions_.size()) actions_[i](f);
      else f->InjecterTouche(VK_ESCAPE);
    });
  }
  ~Robot() { DefinirCrochetFicheModale(nullptr); }
  std::vector<BoxVue> Vues;

 private:
  std::vector<std::function<void(TCustomForm*)>> actions_;
};

std::function<void(TCustomForm*)> Touche(uint16_t k) {
  return [k](TCustomForm* f) { f->InjecterTouche(k); };
}

// Joins n lines with the literal marker that the box turns into a line break; 3 gives
// a\crlf\a\crlf\a.
std::string Lignes(int n) {
  std::string t = "a";
  for (int i = 1; i < n; ++i) t += "\\crlf\\a";
  return t;
}

class BoiteMessage : public EnvironnementUi {
 protected:
  // The caption prefix starts as the program's file name; fixing it keeps the expected captions
  // independent of the test binary.
  void SetUp() override {
    EnvironnementUi::SetUp();
    NomApplicationMessageKal = "VESTRAL relais";
  }
};

}  // namespace VclDialogue_test_detail

using namespace VclDialogue_test_detail;

TEST_F(BoiteMessage, HeightFollowsTitleAndTextThresholds) {
  // One-pixel lines: an empty title is 1 high, so H = 1 + lines + 23.
  DefinirMetriquesPolice(std::make_shared<MetriquesFixes>(7, 1));
  struct Cas {
    int h;
    int hauteurClient;
    bool barre;
  };
  // The client height is H + 37, with H held between 118 and 418: 117 and 118 both give 155, 417
  // gives 454, and 419 stays at 455 but brings a scroll bar whose range is the 1 pixel left over.
  const Cas cas[] = {{117, 155, false}, {118, 155, false}, {417, 454, false}, {418, 455, false}, {419, 455, true}};
  for (const auto& c : cas) {
    Robot r({Touche(VK_RETURN)});
    EXPECT_EQ(MessageKal(true, Lignes(c.h - 24), "", gmkNormal, bmkFermer), mrOk);
    ASSERT_EQ(r.Vues.size(), 1u);
    EXPECT_EQ(r.Vues[0].HauteurClient, c.hauteurClient) << "H " << c.h;
    EXPECT_EQ(r.Vues[0].LargeurClient, 500);
    EXPECT_EQ(r.Vues[0].BarreVisible, c.barre) << "H " << c.h;
    if (c.barre) EXPECT_EQ(r.Vues[0].MaxBarre, 1);
  }
}

TEST_F(BoiteMessage, CrlfMarkersBecomeLineBreaks) {
  Robot r({Touche(VK_RETURN)});
  MessageKal(true, "un\\crlf\\deux", "t\\crlf\\u", gmkNormal, bmkFermer);
  ASSERT_EQ(r.Vues.size(), 1u);
  EXPECT_EQ(r.Vues[0].Texte, "un\r\ndeux");
  EXPECT_EQ(KalMessageJPEG()->LabelTitre->Caption(), "t\r\nu");
}

TEST_F(BoiteMessage, ButtonSetsPlacementKeysAndCaptions) {
  struct Cas {
    uint8_t boutons;
    uint8_t genre;
    uint16_t touche;
    int reponse;
    std::vector<std::pair<std::string, int>> boutonsVus;
    std::string legende;
    TColor couleur;
  };
  // Buttons are packed to the right: the last normal one starts at 421 and its neighbour 79 before
  // it, at 342. Set 195 is 1 + 2 + 64 + 128; its last button is 22 wider, so it starts at 399.
  // Escape answers Cancel if present, else No, else the closing button, which reads Valider beside
  // Annuler and Fermer alone.
  const Cas cas[] = {
      {3, gmkConfirmation, VK_RETURN, mrYes, {{" &Oui ", 342}, {" &Non ", 421}}, "VESTRAL relais - Confirmation", 0x9999CC},
      {3, gmkConfirmation, VK_ESCAPE, mrNo, {{" &Oui ", 342}, {" &Non ", 421}}, "VESTRAL relais - Confirmation", 0x9999CC},
      {195, gmkNormal, VK_ESCAPE, mrNo,
       {{" &Oui ", 140}, {" Oui pour tous ", 219}, {" &Non ", 320}, {" Non pour tous ", 399}},
       "VESTRAL relais - Confirmation", 0x99CC99},
      {12, gmkInformation, VK_RETURN, mrOk, {{" Annuler ", 342}, {" Valider ", 421}}, "VESTRAL relais - Information", 0x99CC99},
      {12, gmkInformation, VK_ESCAPE, mrCancel, {{" Annuler ", 342}, {" Valider ", 421}}, "VESTRAL relais - Information", 0x99CC99},
      {8, gmkNormal, VK_ESCAPE, mrOk, {{" Fermer ", 421}}, "VESTRAL relais - Information", 0x99CC99},
      {8, gmkAide, VK_RETURN, mrOk, {{" Fermer ", 421}}, "VESTRAL relais - Aide", 0xCCCC99},
      {7, gmkConseil, VK_ESCAPE, mrCancel, {{" &Oui ", 263}, {" &Non ", 342}, {" Annuler ", 421}}, "VESTRAL relais - Conseil", 0x99CC99},
      {5, gmkNormal, VK_RETURN, mrYes, {{" &Oui ", 342}, {" Annuler ", 421}}, "VESTRAL relais - Confirmation", 0x99CC99},
  };
  for (const auto& c : cas) {
    Robot r({Touche(c.touche)});
    EXPECT_EQ(MessageKal(true, "texte", "", c.genre, c.boutons), c.reponse) << int(c.boutons);
    ASSERT_EQ(r.Vues.size(), 1u);
    EXPECT_EQ(r.Vues[0].Boutons, c.boutonsVus) << int(c.boutons);
    EXPECT_EQ(r.Vues[0].Legende, c.legende);
    EXPECT_EQ(r.Vues[0].Couleur, c.couleur);
    EXPECT_EQ(r.Vues[0].PixelCadre, c.couleur);  // the picture strip, a text-free point
  }
  // A kind above 4: empty caption, default colour, and an unknown set shows no button.
  Robot r({[](TCustomForm* f) { f->Close(); }});
  // Set 16 matches none of the button constants, so the script closes the window itself, which
  // answers mrCancel.
  EXPECT_EQ(MessageKal(true, "texte", "", 9, 16), mrCancel);
  EXPECT_EQ(r.Vues[0].Legende, "");
  EXPECT_TRUE(r.Vues[0].Boutons.empty());
}

TEST_F(BoiteMessage, ClickOnAButtonAnswersItsResult) {
  Robot r({[](TCustomForm* f) {
    TKalSpeedButton* non = KalMessageJPEG()->BoutonMDBNo;
    TPoint p = non->OrigineDansFiche();
    f->InjecterClic(p.X + 10, p.Y + 10);
  }});
  EXPECT_EQ(MessageKal(true, "question", "", gmkConfirmation, 3), mrNo);
}

TEST_F(BoiteMessage, NotShownAndDeferredMessages) {
  Robot r({});
  EXPECT_EQ(MessageKal(false, "x", "", gmkConfirmation, 3), mrYes);
  EXPECT_EQ(MessageKal(false, "x", "", gmkNormal, bmkFermer), mrOk);
  EXPECT_TRUE(r.Vues.empty());

  // With aImmediat false the message is only queued, hence mrCancel and one waiting. The next
  // immediate call shows the older box first, then its own, and returns the answer to its own.
  EXPECT_EQ(MessageKal(true, "plus tard", "", gmkNormal, bmkFermer, nullptr, 0, 0, 0, false), mrCancel);
  EXPECT_TRUE(r.Vues.empty());
  EXPECT_EQ(NombreMessagesEnAttente(), 1);
  Robot r2({Touche(VK_RETURN), Touche(VK_RETURN)});
  EXPECT_EQ(MessageKal(true, "maintenant", "", gmkConfirmation, 3), mrYes);
  ASSERT_EQ(r2.Vues.size(), 2u);
  EXPECT_EQ(r2.Vues[0].Texte, "plus tard");
  EXPECT_EQ(r2.Vues[1].Texte, "maintenant");
  EXPECT_EQ(NombreMessagesEnAttente(), 0);
}

TEST_F(BoiteMessage, MessageRaisedDuringAQuestionIsQueuedAndEachCallGetsItsOwnAnswer) {
  int reponseInterne = -1;
  // The inner call cannot show its box yet, so it queues the notice and returns. Return then
  // answers the question, and Escape answers the notice afterwards; that later answer must not
  // replace the mrYes of the outer call.
  Robot r({[&](TCustomForm* f) {
             // A timer fires while the question is open and raises a notice.
             reponseInterne = MessageKal(true, "avis", "", gmkNormal, bmkFermer);
             f->InjecterTouche(VK_RETURN);  // Oui
           },
           Touche(VK_ESCAPE)});
  EXPECT_EQ(MessageKal(true, "question", "", gmkConfirmation, 3), mrYes);
  EXPECT_EQ(reponseInterne, mrCancel);
  ASSERT_EQ(r.Vues.size(), 2u);
  EXPECT_EQ(r.Vues[0].Texte, "question");
  EXPECT_EQ(r.Vues[1].Texte, "avis");
  EXPECT_FALSE(MessageKalEnCours());
}

TEST_F(BoiteMessage, AnExceptionOnScreenDoesNotBlockLaterMessages) {
  {
    Robot r({[](TCustomForm*) { throw std::runtime_error("panne"); }});
    EXPECT_THROW(MessageKal(true, "x", "", gmkNormal, bmkFermer), std::runtime_error);
  }
  EXPECT_FALSE(MessageKalEnCours());
  EXPECT_EQ(NombreMessagesEnAttente(), 0);
  TKalMessageJPEG* p = KalMessageJPEG();
  // The button panel must be back on the shared form even when an exception ends the wait, because
  // the next box borrows it again.
  EXPECT_EQ(p->PanelPourLesBoutons->Parent(), p);
  Robot r({Touche(VK_RETURN)});
  EXPECT_EQ(MessageKal(true, "encore", "", gmkConfirmation, 3), mrYes);
  EXPECT_EQ(r.Vues.size(), 1u);
}

TEST_F(BoiteMessage, ControlShownInPlaceOfTheText) {
  TForm proprietaire;
  auto* panneau = new TKalPanel(&proprietaire);
  panneau->SetParent(&proprietaire);
  panneau->SetBounds(0, 0, 200, 100);
  TWinControl* vuParent = nullptr;
  Robot r({[&](TCustomForm* f) {
    vuParent = panneau->Parent();
    EXPECT_EQ(panneau->Left(), 58);
    EXPECT_EQ(panneau->Top(), 4);
    f->InjecterTouche(VK_RETURN);
  }});
  EXPECT_EQ(MessageKal(true, "", "", gmkNormal, bmkFermer, panneau), mrOk);
  ASSERT_EQ(r.Vues.size(), 1u);
  // The box adds 62 to the control's width and 37 to its height: 200 gives 262 and 100 gives 137.
  // The 118 minimum seen with text does not apply here.
  EXPECT_EQ(r.Vues[0].LargeurClient, 262);
  EXPECT_EQ(r.Vues[0].HauteurClient, 137);
  EXPECT_NE(vuParent, &proprietaire);
  EXPECT_EQ(panneau->Parent(), &proprietaire);
}

TEST_F(BoiteMessage, TimedBoxClosesByItselfWithOk) {
  int vues = 0;
  DefinirCrochetFicheModale([&](TCustomForm*) { ++vues; });
  auto debut = std::chrono::steady_clock::now();
  MessageKalTemporise("bient\xF4t", "", 200, gmkNormal, bmkFermer);
  auto duree = std::chrono::steady_clock::now() - debut;
  EXPECT_EQ(vues, 1);
  // The lower bound allows the 200 ms timer to be a little early; the wide upper one tolerates a
  // slow machine.
  EXPECT_GE(duree, std::chrono::milliseconds(150));
  EXPECT_LT(duree, std::chrono::seconds(10));
}

TEST_F(BoiteMessage, HeadlessBoxIsLoggedAndAnswersItsDefault) {
  DefinirModeSansOperateur(true);
  std::vector<std::string> journal;
  DefinirJournalSansOperateur([&](const std::string& l) { journal.push_back(l); });
  int vues = 0;
  DefinirCrochetFicheModale([&](TCustomForm*) { ++vues; });
  EXPECT_EQ(MessageKal(true, "Quitter ?", "Relais", gmkConfirmation, 3), mrYes);
  EXPECT_EQ(MessageKal(true, "Erreur", "", gmkNormal, bmkFermer), mrOk);
  EXPECT_EQ(MessageKal(true, "Valider ?", "", gmkNormal, 12), mrOk);
  EXPECT_EQ(vues, 0);
  ASSERT_EQ(journal.size(), 3u);
  EXPECT_NE(journal[0].find("VESTRAL relais - Confirmation"), std::string::npos);
  EXPECT_NE(journal[0].find("Quitter ?"), std::string::npos);
}

TEST_F(BoiteMessage, ReplacementHookReceivesEveryArgument) {
  // Static because a lambda turned into a plain function pointer cannot capture a local.
  static int vu = 0;
  TProcMessageKal ancien = CrochetMessageKal;
  CrochetMessageKal = [](bool, const std::string&, const std::string&, uint8_t, uint8_t, TControl*, int a, int b,
                         int c, bool) { vu = a + b + c; return 42; };
  EXPECT_EQ(MessageKal(true, "x", "", 0, 8, nullptr, 1, 2, 3, true), 42);
  EXPECT_EQ(vu, 6);
  CrochetMessageKal = ancien;
}

TEST_F(BoiteMessage, SnapshotForReview) {
  Robot r({[](TCustomForm* f) {
    SauverPngSiDemande(f, "boite_message");
    f->InjecterTouche(VK_RETURN);
  }});
  DefinirMetriquesPolice(nullptr);
  // The literal is cut after the first \xE9 because a hex escape takes in all hex digits that
  // follow, and the c of the next syllable is one.
  MessageKal(true, "Voulez-vous vraiment quitter le relais ?\\crlf\\Les utilisateurs seront d\xE9" "connect\xE9" "s.",
             "Fermeture", gmkConfirmation, 3);
  EXPECT_EQ(r.Vues.size(), 1u);
}
