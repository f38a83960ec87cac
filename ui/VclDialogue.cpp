/*
 * Queues messages and shows them one after another in modal windows, returning the chosen answer.
 * MessageKal and MessageKalTemporise pass through replaceable hooks; the default handlers add a
 * record to the journal and, for an immediate call, run the loop that empties it. Windows are
 * assembled from panels borrowed from one shared TKalMessageJPEG, and RendrePartsMessage has to
 * take these back before the window is deleted. Without an operator, a log line and the default
 * answer replace the window. The state sits in globals without a lock.
 */
#include "ui/VclDialogue.h"

#include <algorithm>
#include <filesystem>
#include <map>

#include "platform/Unites.h"
#include "ui/Ressources.h"
#include "ui/TextesUi.h"
#include "ui/VCLTimer.h"

VESTRAL_CLASSE_IMPL(TKalMessageJPEG, TForm)
VESTRAL_CLASSE_IMPL(TKalMessageForm, TForm)

namespace VclDialogue_detail {

// Follows the Linux link to the running executable; if it can't be read, the name is empty and
// captions start with the separator.
std::string NomProgramme() {
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : p.filename().string();
}

struct TMessageEnAttente {
  std::string Texte;
  std::string Titre;  // at most 255 characters
  uint8_t Genre = 0;
  uint8_t Boutons = 0;
  // Not owned. A queued message keeps this raw pointer until it is shown, so the control has to
  // outlive the wait.
  TControl* Controle = nullptr;
  int Delai = 0;
  int Numero = 0;
};

// The pending messages in sequence order.
std::map<int, TMessageEnAttente>& JournalMessages() {
  static std::map<int, TMessageEnAttente> j;
  return j;
}
// Incremented before use, so the first message is number 1. The number is both the map key and the
// way a caller finds its own answer.
int CompteurMessages = 0;
// True while the display loop runs; it keeps a call made from inside a modal box from starting a
// second loop.
bool MessagesEnCours = false;
// Answers of the messages shown by the running loop, by sequence number.
std::map<int, int> ReponsesMessages;
// Owned by the application object; its OnDestroy handler resets this pointer.
TKalMessageJPEG* FormePartagee = nullptr;

// Texts carry line breaks as the word crlf between two backslashes, six characters in all. An
// incomplete mark at the end of the text doesn't match and is copied as it stands.
std::string RemplacerCrlf(const std::string& t) {
  std::string s;
  const std::string motif = "\\crlf\\";
  size_t i = 0;
  while (i < t.size()) {
    if (t.compare(i, motif.size(), motif) == 0) {
      s += "\r\n";
      i += motif.size();
    } else {
      s += t[i++];
    }
  }
  return s;
}

// A normal message has no word of its own: it reads as information when its only choice is to
// close, and as confirmation with any other set. Unknown kinds give an empty word.
std::string MotGenre(uint8_t genre, uint8_t boutons) {
  switch (genre) {
    case gmkNormal:
      return boutons == bmkFermer ? TexteUi("SKalMsgDlgInformation", "Information")
                                  : TexteUi("SKalMsgDlgConfirmation", "Confirmation");
    case gmkConfirmation: return TexteUi("SKalMsgDlgConfirmation", "Confirmation");
    case gmkConseil: return TexteUi("SKalMsgDlgConseil", "Conseil");
    case gmkInformation: return TexteUi("SKalMsgDlgInformation", "Information");
    case gmkAide: return TexteUi("SKalMsgDlgAideFenetre", "Aide");
    default: return {};
  }
}

// Modal result of the default (Enter) button of a set; boxes without buttons end cancelled.
int ReponseParDefaut(uint8_t boutons, int delai) {
  switch (boutons) {
    case 7: case 3: case 5: case 195: return mrYes;
    case 12: case 8: return mrOk;
    default: return delai != 0 ? mrOk : mrCancel;
  }
}

void JournaliserMessage(const std::string& texte, const std::string& titre, uint8_t genre, uint8_t boutons,
                        TControl* controle, int delai) {
  ++CompteurMessages;
  TMessageEnAttente m;
  m.Texte = texte;
  m.Titre = titre.substr(0, 255);
  m.Genre = genre;
  m.Boutons = boutons;
  m.Controle = controle;
  m.Delai = delai;
  m.Numero = CompteurMessages;
  JournalMessages()[CompteurMessages] = std::move(m);
}

// Shows one record and returns its modal result. The title and its separator are left out of the
// log line when the title is empty.
int AfficherMessageJournal(const TMessageEnAttente& m) {
  if (ModeSansOperateur()) {
    int r = ReponseParDefaut(m.Boutons, m.Delai);
    std::string legende = NomApplicationMessageKal + " - " + MotGenre(m.Genre, m.Boutons);
    JournaliserSansOperateur("[" + legende + "] " + (m.Titre.empty() ? "" : RemplacerCrlf(m.Titre) + " : ") +
                             RemplacerCrlf(m.Texte) + " -> " + std::to_string(r));
    return r;
  }
  // Noted before the window is built, because building moves the control into it.
  TWinControl* parentControle = m.Controle ? m.Controle->Parent() : nullptr;
  TKalMessageForm* f = nullptr;
  // Undoes the borrowing on return or exception, in this order: shared panels, then the caller's
  // control, then the window. Deleting the window first would destroy the controls still parented
  // to it. fiche refers to the pointer f, so it sees the window assigned after this object is
  // created, and deletes nothing if building threw.
  struct Restitution {
    TControl* controle;
    TWinControl* parent;
    TKalMessageForm*& fiche;
    ~Restitution() {
      RendrePartsMessage();
      if (controle && parent) controle->SetParent(parent);
      delete fiche;
    }
  } restitution{m.Controle, parentControle, f};
  f = ConstruireFenetreMessage(m.Texte, m.Titre, m.Genre, m.Boutons, m.Controle, m.Delai);
  f->HelpFile.clear();
  return f->ShowModal();
}

// Shows the whole journal, oldest first, including messages added while a box is open. A nested
// call returns mrCancel at once and leaves its message to the outer loop.
int AfficherMessagesEnAttente(int numeroPropre) {
  if (MessagesEnCours) return mrCancel;
  MessagesEnCours = true;
  int reponse = mrCancel;
  // Clears the flag even when a box throws; otherwise no later message could be shown. Records not
  // yet reached stay queued for the next immediate call.
  struct Fin {
    ~Fin() {
      MessagesEnCours = false;
      ReponsesMessages.clear();
    }
  } fin;
  while (!JournalMessages().empty()) {
    auto it = JournalMessages().begin();
    TMessageEnAttente m = it->second;
    // The record goes whatever happens on screen, so that a failing box is not shown again and again.
    JournalMessages().erase(it);
    reponse = AfficherMessageJournal(m);
    ReponsesMessages[m.Numero] = reponse;
  }
  // The caller's message need not be the last one shown. If message 4 is queued while box 3 is
  // open, reponse ends with the answer to 4, so the answer to 3 is looked up by number.
  auto propre = ReponsesMessages.find(numeroPropre);
  return propre != ReponsesMessages.end() ? propre->second : reponse;
}

// Setting the modal result is what ends ShowModal, so a timed-out box reports mrOk.
void FermerMessageTemporise(TKalMessageForm* f) { f->SetModalResult(mrOk); }

void InitialiserVclDialogue() {
  NomApplicationMessageKal = NomProgramme();
  CompteurMessages = 0;
  JournalMessages().clear();
  MessagesEnCours = false;
}

void FinaliserVclDialogue() {
  JournalMessages().clear();
  NomApplicationMessageKal.clear();
}

}  // namespace VclDialogue_detail


std::string NomApplicationMessageKal;
TProcMessageKal CrochetMessageKal = nullptr;
TProcMessageKalTemporise CrochetMessageKalTemporise = nullptr;

int MessageKal(bool aAfficher, const std::string& aTexte, const std::string& aTitre, uint8_t aGenre,
               uint8_t aBoutons, TControl* aControle, int aEntier1, int aEntier2, int aEntier3, bool aImmediat) {
  // An empty hook is filled on first use. A replacement set beforehand is kept, and setting the
  // hook to null brings the default back at the next call.
  if (!CrochetMessageKal) CrochetMessageKal = &MessageKalParDefaut;
  return CrochetMessageKal(aAfficher, aTexte, aTitre, aGenre, aBoutons, aControle, aEntier1, aEntier2, aEntier3,
                           aImmediat);
}

void MessageKalTemporise(const std::string& aTexte, const std::string& aTitre, int aDelai, uint8_t aGenre,
                         uint8_t aBoutons, int aEntier, bool aImmediat) {
  if (!CrochetMessageKalTemporise) CrochetMessageKalTemporise = &MessageKalTemporiseParDefaut;
  CrochetMessageKalTemporise(aTexte, aTitre, aDelai, aGenre, aBoutons, aEntier, aImmediat);
}

bool MessageKalEnCours() { return VclDialogue_detail::MessagesEnCours; }
int NombreMessagesEnAttente() { return static_cast<int>(VclDialogue_detail::JournalMessages().size()); }

int MessageKalParDefaut(bool aAfficher, const std::string& aTexte, const std::string& aTitre, uint8_t aGenre,
                        uint8_t aBoutons, TControl* aControle, int, int, int, bool aImmediat) {
  // With display turned off nothing is queued, and the answer depends only on whether the set
  // contains the close button.
  if (!aAfficher) return (aBoutons & bmkFermer) ? mrOk : mrYes;
  VclDialogue_detail::JournaliserMessage(aTexte, aTitre, aGenre, aBoutons, aControle, 0);
  // A deferred message returns mrCancel as a placeholder, not as a user's choice; it appears when
  // a later immediate call empties the journal.
  if (!aImmediat) return mrCancel;
  // The counter still holds the number just given to this message, since nothing runs between the
  // two calls.
  return VclDialogue_detail::AfficherMessagesEnAttente(VclDialogue_detail::CompteurMessages);
}

void MessageKalTemporiseParDefaut(const std::string& aTexte, const std::string& aTitre, int aDelai, uint8_t aGenre,
                                  uint8_t aBoutons, int, bool aImmediat) {
  // The delay becomes the interval of the window's timer; a zero delay creates no timer, and the
  // box waits for the user.
  VclDialogue_detail::JournaliserMessage(aTexte, aTitre, aGenre, aBoutons, nullptr, aDelai);
  if (aImmediat) VclDialogue_detail::AfficherMessagesEnAttente(VclDialogue_detail::CompteurMessages);
}

// ---- forms ----

TKalMessageJPEG::TKalMessageJPEG(TComponent* AOwner) : TForm(AOwner) {
  Name = "KalMessageJPEG";
  SetBounds(0, 0, 500, 155);
  auto policeArial = [](TControl* c, bool gras) {
    c->Font().Name = "Arial";
    c->Font().Height = -12;
    c->Font().Style = gras ? fsBold : 0;
    // Detaches the label from its parent's font, so that moving the panel into another window
    // doesn't replace the Arial set above.
    c->SetParentFont(false);
  };
  PanelTitreTexteScrollbar = new TKalPanel(this);
  PanelTitreTexteScrollbar->SetParent(this);
  PanelTitreTexteScrollbar->SetBevelOuter(bvNone);
  PanelTitreTexteScrollbar->SetColor(clWhite);
  PanelTitreEtTexte = new TKalPanel(this);
  PanelTitreEtTexte->SetParent(PanelTitreTexteScrollbar);
  PanelTitreEtTexte->SetBevelOuter(bvNone);
  PanelTitreEtTexte->SetColor(clWhite);
  LabelTitre = new TLabel(this);
  LabelTitre->SetParent(PanelTitreEtTexte);
  policeArial(LabelTitre, true);
  LabelTitre->SetColor(clWhite);
  LabelTitre->SetWordWrap(true);
  LabelTexte = new TLabel(this);
  LabelTexte->SetParent(PanelTitreEtTexte);
  policeArial(LabelTexte, false);
  LabelTexte->SetColor(clWhite);
  LabelTexte->SetWordWrap(true);
  ScrollBarTitreEtTexte = new TScrollBar(this);
  ScrollBarTitreEtTexte->SetParent(PanelTitreTexteScrollbar);
  ScrollBarTitreEtTexte->SetKind(sbVertical);
  ScrollBarTitreEtTexte->OnChange = [this](TObject* s) { ScrollBarTitreEtTexteChange(s); };

  PanelPourLesImages = new TKalPanel(this);
  PanelPourLesImages->SetParent(this);
  PanelPourLesImages->SetBevelOuter(bvNone);
  PanelPourLesImages->SetAlign(alLeft);
  PanelPourLesImages->SetWidth(58);
  auto image = [&](const char* nom) {
    auto* i = new TImage(this);
    i->SetParent(PanelPourLesImages);
    i->Picture = ChargerBitmapRessource(nom);
    // The three pictures share the same spot; the window builder hides them all and shows the one
    // that suits the kind.
    i->SetBounds(4, 15, i->Picture.Width(), i->Picture.Height());
    i->Transparent = true;
    return i;
  };
  ImageInformationND = image("MESSAGEINFORMATION");
  ImageConfirmationND = image("MESSAGECONFIRMATION");
  ImageAideND = image("MESSAGEAIDE");

  PanelPourLesBoutons = new TKalPanel(this);
  PanelPourLesBoutons->SetParent(this);
  PanelPourLesBoutons->SetBevelOuter(bvNone);
  PanelPourLesBoutons->SetAlign(alBottom);
  PanelPourLesBoutons->SetHeight(33);
  // Buttons have no click handler: each carries the modal result that closes the window. They all
  // start at left 0 and are placed for each message.
  auto bouton = [&](int largeur, TModalResult r) {
    auto* b = new TKalSpeedButton(this);
    b->SetParent(PanelPourLesBoutons);
    b->SetBounds(0, 4, largeur, 25);
    b->ModalResult = r;
    b->Font().Name = "Arial";
    b->Font().Height = -12;
    b->SetParentFont(false);
    return b;
  };
  BoutonMDBYes = bouton(75, mrYes);
  BoutonMDBNo = bouton(75, mrNo);
  BoutonMDBCancel = bouton(75, mrCancel);
  BoutonMDBOk = bouton(75, mrOk);
  BoutonMDBYesToAll = bouton(97, mrYesToAll);
  BoutonMDBNoToAll = bouton(97, mrNoToAll);
}

// Scrolls by moving the tall inner panel upwards behind the outer one, which clips it.
void TKalMessageJPEG::ScrollBarTitreEtTexteChange(TObject*) {
  PanelTitreEtTexte->SetTop(-ScrollBarTitreEtTexte->Position());
}

TKalMessageForm::TKalMessageForm(TComponent* AOwner) : TForm(AOwner) {
  Font().Name = "Arial";
  Font().Height = -12;
}

// Creates the shared form on first demand. The destroy handler lets a later call build a new one
// and not return a dangling pointer.
TKalMessageJPEG* KalMessageJPEG() {
  if (!VclDialogue_detail::FormePartagee) {
    VclDialogue_detail::FormePartagee = new TKalMessageJPEG(&Application());
    VclDialogue_detail::FormePartagee->OnDestroy = [](TObject*) { VclDialogue_detail::FormePartagee = nullptr; };
  }
  return VclDialogue_detail::FormePartagee;
}

// Reads the pointer directly so that giving parts back never creates the form. Panels already at
// home are skipped, so repeated calls do no harm.
void RendrePartsMessage() {
  TKalMessageJPEG* p = VclDialogue_detail::FormePartagee;
  if (!p) return;
  for (TControl* c : {static_cast<TControl*>(p->PanelPourLesImages), static_cast<TControl*>(p->PanelTitreTexteScrollbar),
                      static_cast<TControl*>(p->PanelPourLesBoutons)})
    if (c->Parent() != p) c->SetParent(p);
}

// Returns a window ready for ShowModal, which the caller owns. As its panels are the shared ones,
// only one such window can be complete at a time, and RendrePartsMessage must run before it is
// deleted.
TKalMessageForm* ConstruireFenetreMessage(const std::string& aTexte, const std::string& aTitre, uint8_t aGenre,
                                          uint8_t aBoutons, TControl* aControle, int aDelai) {
  TKalMessageJPEG* p = KalMessageJPEG();
  auto* f = new TKalMessageForm(&Application());
  try {
    // A caller's control takes the place of the title and text, which are not used in this case.
    if (aControle) {
      p->PanelPourLesImages->Show();
      p->PanelPourLesBoutons->Show();
      p->PanelPourLesImages->SetParent(f);
      p->PanelPourLesBoutons->SetParent(f);
      aControle->SetParent(f);
      f->Scaled = false;
      f->BorderStyle = bsfDialog;
      f->BorderIcons = biSystemMenu;
      f->BiDiMode = Application().BiDiMode;
      f->Position = poMainFormCenter;
      // 62 is the 58-pixel picture panel plus a margin of 4, and 37 is the 33-pixel button panel
      // plus 4. A control of 300 by 100 gives a client area of 362 by 137.
      f->SetClientWidth(aControle->Width() + 62);
      f->SetClientHeight(aControle->Height() + 37);
      aControle->SetBounds(58, 4, aControle->Width(), aControle->Height());
    } else {
      p->PanelPourLesImages->Show();
      p->PanelTitreTexteScrollbar->Show();
      p->PanelPourLesBoutons->Show();
      p->LabelTexte->Show();
      p->PanelPourLesImages->SetParent(f);
      p->PanelTitreTexteScrollbar->SetParent(f);
      p->PanelPourLesBoutons->SetParent(f);
      f->Scaled = false;
      f->BorderStyle = bsfDialog;
      TLabel* lt = p->LabelTitre;
      TLabel* lx = p->LabelTexte;
      // Wrapping, autosize and width come before the captions, so that each label's height follows
      // from its text wrapped at 408 pixels.
      for (TLabel* l : {lt, lx}) {
        l->SetWordWrap(true);
        l->SetAutoSize(true);
        l->SetWidth(408);
      }
      lt->SetCaption(VclDialogue_detail::RemplacerCrlf(aTitre));
      lx->SetCaption(VclDialogue_detail::RemplacerCrlf(aTexte));
      // 23 is the 4 pixels above the title, the 15 between the labels and 4 below the text.
      int H = lt->Height() + lx->Height() + 23;
      TScrollBar* sb = p->ScrollBarTitreEtTexte;
      sb->Hide();
      bool avecBarre = H > 418;
      // The bar takes width from the labels, which may wrap onto more lines, so the height has to
      // be measured again.
      if (avecBarre) {
        sb->Show();
        lt->SetWidth(408 - sb->Width());
        lx->SetWidth(408 - sb->Width());
        H = lt->Height() + lx->Height() + 23;
      }
      lt->SetBounds(15, 4, lt->Width(), lt->Height());
      lx->SetBounds(15, lt->Top() + lt->Height() + 15, lx->Width(), lx->Height());
      f->Position = poMainFormCenter;
      f->SetClientWidth(500);
      int hauteurPanneau;
      // The window is the text height plus 37, held between 155 and 455. H = 200 gives 237 with a
      // 200-pixel panel; H = 418 needs no bar and lands exactly on the maximum.
      if (H < 118) {
        f->SetClientHeight(155);
        hauteurPanneau = 118;
      } else if (H < 418) {
        f->SetClientHeight(H + 37);
        hauteurPanneau = H;
      } else {
        f->SetClientHeight(455);
        hauteurPanneau = 418;
      }
      p->PanelTitreTexteScrollbar->SetBounds(58, 4, 438, hauteurPanneau);
      p->PanelPourLesBoutons->SetWidth(500);
      int largeurPanneau = p->PanelTitreTexteScrollbar->Width();
      if (avecBarre) {
        p->PanelTitreEtTexte->SetBounds(0, 0, largeurPanneau - sb->Width(), H);
        sb->SetBounds(largeurPanneau - sb->Width(), 0, sb->Width(), hauteurPanneau);
        // The range is the hidden part only: H = 600 in a 418-pixel panel gives 182, which brings
        // the last line to the bottom edge.
        sb->SetParams(0, 0, H - hauteurPanneau);
      } else {
        p->PanelTitreEtTexte->SetBounds(0, 0, largeurPanneau, H);
      }
    }
    // A kind above gmkAide gets an empty caption.
    f->SetCaption(aGenre <= gmkAide ? NomApplicationMessageKal + " - " + VclDialogue_detail::MotGenre(aGenre, aBoutons) : std::string());
    // TColor is blue-green-red: 0x9999CC is a dull red for confirmations, 0xCCCC99 a blue-green
    // for help, and other kinds are green.
    TColor couleur = aGenre == gmkAide ? 0xCCCC99 : aGenre == gmkConfirmation ? 0x9999CC : 0x99CC99;
    f->SetColor(couleur);
    p->PanelPourLesImages->SetColor(couleur);
    p->PanelPourLesBoutons->SetColor(couleur);
    p->PanelTitreTexteScrollbar->SetColor(clWhite);
    // The pictures still show the previous message's choice, so all are hidden first.
    p->ImageInformationND->Hide();
    p->ImageConfirmationND->Hide();
    p->ImageAideND->Hide();
    if (aGenre == gmkConfirmation) p->ImageConfirmationND->Show();
    else if (aGenre == gmkAide) p->ImageAideND->Show();
    else if (aGenre == gmkNormal || aGenre == gmkConseil || aGenre == gmkInformation) p->ImageInformationND->Show();

    auto legende = [](const char* cle, const char* defaut) { return " " + TexteUi(cle, defaut) + " "; };
    p->BoutonMDBYes->SetCaption(legende("SKalMsgDlgYes", "&Oui"));
    p->BoutonMDBNo->SetCaption(legende("SKalMsgDlgNo", "&Non"));
    p->BoutonMDBCancel->SetCaption(legende("SKalMsgDlgCancel", "Annuler"));
    p->BoutonMDBYesToAll->SetCaption(legende("SKalMsgDlgYesToAll", "Oui pour tous"));
    p->BoutonMDBNoToAll->SetCaption(legende("SKalMsgDlgNoToAll", "Non pour tous"));
    p->BoutonMDBOk->SetCaption(aBoutons == 12 ? legende("SKalMsgDlgValidate", "Valider") : legende("SKalMsgDlgOK", "Fermer"));
    // Clears what the last message left on the shared buttons; a stale default or cancel flag
    // would tie Enter or Escape to the wrong one.
    for (TKalSpeedButton* b : {p->BoutonMDBYes, p->BoutonMDBNo, p->BoutonMDBCancel, p->BoutonMDBOk,
                               p->BoutonMDBYesToAll, p->BoutonMDBNoToAll}) {
      b->Hide();
      b->SetTransparent(true);
      b->SetFlat(false);
      b->SetGroupIndex(0);
      b->SetDefault(false);
      b->Cancel = false;
    }
    p->LargeurPlacee = 0;
    // Places buttons from right to left, so the first one placed is the rightmost. In a 500-pixel
    // panel with 75-pixel buttons, the first goes to 421 and the second to 342.
    auto placer = [&](TKalSpeedButton* b) {
      b->Show();
      b->SetLeft(p->PanelPourLesBoutons->Width() - p->LargeurPlacee - b->Width() - 4);
      p->LargeurPlacee += b->Width() + 4;
    };
    // The whole value selects the set, not its separate bits; a value not listed shows no button.
    // Keep the default buttons in step with ReponseParDefaut.
    switch (aBoutons) {
      case 7:
        placer(p->BoutonMDBCancel);
        placer(p->BoutonMDBNo);
        placer(p->BoutonMDBYes);
        p->BoutonMDBYes->SetDefault(true);
        p->BoutonMDBCancel->Cancel = true;
        break;
      case 3:
        placer(p->BoutonMDBNo);
        placer(p->BoutonMDBYes);
        p->BoutonMDBYes->SetDefault(true);
        p->BoutonMDBNo->Cancel = true;
        break;
      case 12:
        placer(p->BoutonMDBOk);
        placer(p->BoutonMDBCancel);
        p->BoutonMDBOk->SetDefault(true);
        p->BoutonMDBCancel->Cancel = true;
        break;
      case 8:
        placer(p->BoutonMDBOk);
        p->BoutonMDBOk->SetDefault(true);
        p->BoutonMDBOk->Cancel = true;
        break;
      case 5:
        placer(p->BoutonMDBCancel);
        placer(p->BoutonMDBYes);
        p->BoutonMDBYes->SetDefault(true);
        p->BoutonMDBCancel->Cancel = true;
        break;
      // Read on screen from left to right: yes, yes to all, no, no to all.
      case 195:
        placer(p->BoutonMDBNoToAll);
        placer(p->BoutonMDBNo);
        placer(p->BoutonMDBYesToAll);
        placer(p->BoutonMDBYes);
        p->BoutonMDBYes->SetDefault(true);
        p->BoutonMDBNo->Cancel = true;
        break;
      default:
        break;
    }
    if (aDelai != 0) {
      // The window owns the timer, so it goes with the window and the captured pointer stays
      // valid. It is enabled last, once the interval and handler are set.
      auto* t = new TKalTimer(f);
      t->SetEnabled(false);
      t->SetInterval(aDelai);
      t->OnTimer = [f](TObject*) { VclDialogue_detail::FermerMessageTemporise(f); };
      t->SetEnabled(true);
    }
  } catch (...) {
    RendrePartsMessage();
    delete f;
    throw;
  }
  return f;
}

// Registers the start and stop steps with the unit registry. NomApplicationMessageKal is filled by
// the start step, so captions built earlier have no program name.
void EnregistrerUniteVclDialogue() {
  EnregistrerUnite("VclDialogue", [] {
    AnnoncerInitialisation("VclDialogue");
    VclDialogue_detail::InitialiserVclDialogue();
  }, [] {
    VclDialogue_detail::FinaliserVclDialogue();
    AnnoncerFinalisation("VclDialogue");
  });
}
