// The SMS service's order form: labelled fields to fill in by hand, product
// tick boxes and the paragraphs of the service conditions, all texts from the
// language module, printed one line per row of the report's table band.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "documents/print/MoteurEtat.h"
#include "platform/Forms.h"

class TQRVCLImprimante;
class TQRVCLReport;
class TQRVCLBande;

namespace GenreLigneContrat {
constexpr uint8_t Titre = 0, Texte = 1, Gras = 2, Case = 3, Vide = 4;
}

struct TypeLigneContrat {
  int32_t Numero = 0;
  uint8_t Genre = GenreLigneContrat::Vide;
  std::string Texte, Texte2;  // kind 2 field lines: left and right labels
  std::string Valeur;         // kind 2: printed after the right label (20 characters at most)
  uint8_t Drapeau = 0;
};

// Splits a text (lines separated by CR LF) into the lines a wrapping edit shows.
using TCoupeurContrat = std::function<std::vector<std::string>(const std::string& aTexte)>;
// The wrapping edit of the print: the font, and a width in pixels at aDpi.
TCoupeurContrat CoupeurContrat(const TPoliceEtat& aPolice, int aLargeurPixels, int aDpi);

class TContratSMS {
 public:
  std::vector<TypeLigneContrat> Lignes;
  void AjouterLignesVides(int aNombre);
  void AjouterLigneTexte(uint8_t aGenre, const std::string& aTexte);
  void AjouterLigneChamp(const std::string& aGauche, const std::string& aDroite, bool aLigneVide,
                         const std::string& aValeur = "", uint8_t aDrapeau = 0);
  void AjouterLigneCase(const std::string& aTexte);
  // "[CRLF]" breaks the line; "[LineBold]" ... "[/LineBold]" marks emphasised lines.
  void AjouterParagrapheContrat(const std::string& aTexte, const TCoupeurContrat& aCoupeur, bool aLigneVide);
};

// The whole form; the customer number "00000" prints no value.
void RemplirContratSMS(TContratSMS& aContrat, const TCoupeurContrat& aCoupeur, const std::string& aNumeroClient);

constexpr uint32_t NumeroImpressionContratSMS = 700;

class TFicheImpContratSMS : public TForm {
  VESTRAL_CLASSE(TFicheImpContratSMS)
 public:
  explicit TFicheImpContratSMS(TComponent* AOwner = nullptr);
  ~TFicheImpContratSMS() override;

  TQRVCLImprimante* QRVCLImprimante1 = nullptr;
  TQRVCLReport* QRVCLReport1 = nullptr;

  void FormShow();
  // Closes the form at once when the report asks for it.
  void FormActivate();
  void QRVCLImprimante1InitialiserLesParametres();
  // 1 preview, 2 print, 3 close.
  void QRVCLImprimante1ClickButton(uint32_t aBouton);
  void QRVCLReport1DefinirColonne(TQRVCLBande*& aBande);
  bool QRVCLReport1Lire(uint32_t aLigne);
  // The lines of the last print.
  const TContratSMS& Contrat() const { return FContrat; }

 private:
  void DessinerLigne(TQRVCLBande* aBande, uint32_t aLigne, struct EtatCellule& aEtat, class TCanevasEtat& aCanvas,
                     TRect& aRect);
  TContratSMS FContrat;
  const TypeLigneContrat* FCourante = nullptr;
};

// Opens the order form (from the absence grid, for a user who may not send SMS).
bool ImprimerContratSMS();

// The subject lists' first-language lookup: no list is ever given here, so none (0).
uint32_t ChercherMatiereLV1(uint8_t aNumeroListe);
