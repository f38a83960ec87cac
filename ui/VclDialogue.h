// The system's message box: messages are queued and shown one at a time in a
// modal window with a coloured frame by kind, a picture, a white text area
// (bold title, word-wrapped text, scrolled when long) and speed buttons at the
// bottom right. Both entries run through replaceable hooks.
//
// Every call answers the result of its own message. A message raised while a
// box is on screen is queued behind it and its caller gets mrCancel at once.
// With no operator (see ModeSansOperateur) a box is logged and answers its
// default button without any window.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Forms.h"
#include "ui/VCLBtns.h"
#include "ui/vclpanel.h"

using TGenreMessageKal = uint8_t;
constexpr TGenreMessageKal gmkNormal = 0, gmkConfirmation = 1, gmkConseil = 2, gmkInformation = 3, gmkAide = 4;
using TBoutonsMessageKal = uint8_t;
constexpr TBoutonsMessageKal bmkOui = 1, bmkNon = 2, bmkAnnuler = 4, bmkFermer = 8, bmkOuiPourTous = 64,
                             bmkNonPourTous = 128;

using TProcMessageKal = int (*)(bool aAfficher, const std::string& aTexte, const std::string& aTitre,
                                uint8_t aGenre, uint8_t aBoutons, TControl* aControle, int aEntier1,
                                int aEntier2, int aEntier3, bool aImmediat);
using TProcMessageKalTemporise = void (*)(const std::string& aTexte, const std::string& aTitre, int aDelai,
                                          uint8_t aGenre, uint8_t aBoutons, int aEntier, bool aImmediat);

// Put in front of every box caption; the program's file name at start.
extern std::string NomApplicationMessageKal;
extern TProcMessageKal CrochetMessageKal;
extern TProcMessageKalTemporise CrochetMessageKalTemporise;

int MessageKal(bool aAfficher, const std::string& aTexte, const std::string& aTitre, uint8_t aGenre,
               uint8_t aBoutons, TControl* aControle = nullptr, int aEntier1 = 0, int aEntier2 = 0,
               int aEntier3 = 0, bool aImmediat = true);
void MessageKalTemporise(const std::string& aTexte, const std::string& aTitre, int aDelai, uint8_t aGenre,
                         uint8_t aBoutons, int aEntier = 0, bool aImmediat = true);
bool MessageKalEnCours();

int MessageKalParDefaut(bool aAfficher, const std::string& aTexte, const std::string& aTitre, uint8_t aGenre,
                        uint8_t aBoutons, TControl* aControle, int aEntier1, int aEntier2, int aEntier3,
                        bool aImmediat);
void MessageKalTemporiseParDefaut(const std::string& aTexte, const std::string& aTitre, int aDelai,
                                  uint8_t aGenre, uint8_t aBoutons, int aEntier, bool aImmediat);

// The never-shown form whose parts every box borrows.
class TKalMessageJPEG : public TForm {
  VESTRAL_CLASSE(TKalMessageJPEG)
 public:
  explicit TKalMessageJPEG(TComponent* AOwner);
  TKalPanel* PanelTitreTexteScrollbar;
  TKalPanel* PanelTitreEtTexte;
  TLabel* LabelTitre;
  TLabel* LabelTexte;
  TScrollBar* ScrollBarTitreEtTexte;
  TKalPanel* PanelPourLesImages;
  TImage* ImageInformationND;
  TImage* ImageConfirmationND;
  TImage* ImageAideND;
  TKalPanel* PanelPourLesBoutons;
  TKalSpeedButton* BoutonMDBYes;
  TKalSpeedButton* BoutonMDBNo;
  TKalSpeedButton* BoutonMDBCancel;
  TKalSpeedButton* BoutonMDBOk;
  TKalSpeedButton* BoutonMDBYesToAll;
  TKalSpeedButton* BoutonMDBNoToAll;
  int LargeurPlacee = 0;
  void ScrollBarTitreEtTexteChange(TObject* Sender);
};

// The window shown for one message.
class TKalMessageForm : public TForm {
  VESTRAL_CLASSE(TKalMessageForm)
 public:
  explicit TKalMessageForm(TComponent* AOwner);
};

// The shared form (created on first use, owned by the application).
TKalMessageJPEG* KalMessageJPEG();
// Builds the window of one message (borrowing the shared parts); the caller shows and frees it.
TKalMessageForm* ConstruireFenetreMessage(const std::string& aTexte, const std::string& aTitre, uint8_t aGenre,
                                          uint8_t aBoutons, TControl* aControle, int aDelai);
// Gives the borrowed parts back to the shared form.
void RendrePartsMessage();
// Number of messages waiting (tests).
int NombreMessagesEnAttente();
// Registers the unit's start (program name, empty queue) and end with platform/Unites.h.
void EnregistrerUniteVclDialogue();
