/*
 * Shows connected addresses, identified posts and saturation times in three lists drawn cell by
 * cell. ChargerTextes cuts one combined text into three tables, then calls ActualiserPanneau,
 * which sorts the addresses and posts by their list's sort cursor, sets the row counts and
 * repaints. The drawing lambdas set up in the constructor read the tables directly by row number,
 * so the order of a table is the order on screen. A click on the refresh button goes out through
 * SurRafraichir, and two free functions open and close the page.
 */
#include "relay/pages/EcnPanneauControleSecuriteClientServeur.h"

#include <algorithm>
#include <cctype>

#include "link/VclProtocole.h"
#include "platform/Exceptions.h"
#include "relay/FichesRelais.h"
#include "relay/ParametreSecuriteClientServeur.h"
#include "relay/fenetre/Composants.h"
#include "relay/pages/PageRelais.h"
#include "store/Traduction.h"
#include "ui/VclCouleurs.h"

VESTRAL_CLASSE_IMPL(TFichePanneauControleSecuriteClientServeur, TForm)

TFichePanneauControleSecuriteClientServeur* FichePanneauControle = nullptr;
bool PanneauControleAffiche = false;

namespace EcnPanneauControle_detail {
// Cuts the next field off the front of aTexte, which gets shorter at each call. The parsing loops
// below rely on this to end, and fields must be asked for in the order they were written.
std::string Champ(std::string& aTexte) { return TClassParametreSecuriteClientServeur::Decouper(aTexte, ";"); }

// Accepts a number only if it uses up the whole text: "12" gives 12, while "12x" stops stoi after
// 2 of 3 characters and falls through to the throw. Empty or overflowing text makes stoi itself
// throw; the catch swallows that, so each failure ends in the same EConvertError.
int32_t Entier(const std::string& t) {
  try {
    std::size_t n = 0;
    const int v = std::stoi(t, &n);
    if (n == t.size()) return v;
  } catch (const std::exception&) {
  }
  throw EConvertError("'" + t + "' n'est pas une valeur enti\xE8re correcte");
}

// A failed conversion becomes an exception, so a bad time stops the load instead of passing for
// the 0 that d starts with.
TDateTime Heure(const std::string& t) {
  TDateTime d = 0;
  if (!TryStrToTime(t, d)) throw EConvertError("'" + t + "' n'est pas une heure correcte");
  return d;
}

void Ip(std::string t, int32_t aIp[4]) {
  for (int i = 0; i < 4; ++i) aIp[i] = Entier(TClassParametreSecuriteClientServeur::Decouper(t, "."));
}

// Look shared by the plain saturation list and by the inner list of each sorted one. No column is
// fixed, so the column numbers start with the data.
void PreparerListe(TKalStringList* l) {
  l->SetParentFont(false);
  l->Font().Name = "Arial";
  l->Font().Height = -11;
  l->SetFixedCols(0);
  l->SetDefaultRowHeight(18);
  l->SetScrollBars(ssVertical);
  l->SetColor(clWhite);
  l->SetKalOptions(SansSelection);
}

// Gives an empty list: the caller adds the columns afterwards with AjouterColonne.
TKalStringList* Liste(TFichePanneauControleSecuriteClientServeur* f, int x, int y, int w, int h) {
  auto* l = new TKalStringList(f);
  l->SetParent(f->KalPanelPrincipal);
  l->SetBounds(x, y, w, h);
  PreparerListe(l);
  return l;
}

// A list under one sort cursor.
TKalSortedStringList* ListeTriee(TFichePanneauControleSecuriteClientServeur* f, int x, int y, int w, int h) {
  // The sorted list wraps a plain one. Columns and sort cursors are set on the wrapper, while the
  // look, the row count and the repainting go through the inner Liste().
  auto* l = new TKalSortedStringList(f);
  l->SetParent(f->KalPanelPrincipal);
  l->SetBounds(x, y, w, h);
  l->SetParentFont(false);
  l->Font().Name = "Arial";
  l->Font().Height = -11;
  PreparerListe(l->Liste());
  l->SetNombreTris(1);
  return l;
}

// Addresses compared number by number.
bool IpAvant(const int32_t a[4], const int32_t b[4]) { return std::lexicographical_compare(a, a + 4, b, b + 4); }

// The cast to unsigned char is needed: a Cp1252 letter such as \xE9 is negative where char is
// signed, and std::tolower is undefined for negative values other than EOF.
std::string Minuscules(std::string t) {
  for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return t;
}

void Titre(TKalCustomList* l, TRect& r, const std::string& t) {
  l->Canvas().Font.Style = fsBold;
  DessinerTexteCentreEnRelief(l->Canvas(), r, t, false);
}

// Sets the brush, font style and text colour on each call because the list's canvas keeps them
// from one cell to the next: without this, a red count would leave the following cells red. The
// background is filled first, since it would otherwise cover the text.
void Cellule(TKalCustomList* l, TRect& r, const std::string& t, TColor aFond = clWhite, TColor aTexte = clBlack) {
  TCanvas& c = l->Canvas();
  c.Brush.Color = aFond;
  c.FillRect(r);
  c.Font.Style = fsBold;
  c.Font.Color = aTexte;
  DessinerTexteCellule(c, r, 2, 0, t, DT_CENTER | DT_VCENTER);
}
}  // namespace EcnPanneauControle_detail

TFichePanneauControleSecuriteClientServeur::TFichePanneauControleSecuriteClientServeur(TComponent* AOwner)
    : TForm(AOwner) {
  using namespace EcnPanneauControle_detail;
  Name = "FichePanneauControleSecuriteClientServeur";
  SetVisible(false);
  SetClientWidth(784);
  SetClientHeight(370);
  Font().Name = "Arial";
  Font().Height = -12;
  KalPanelPrincipal = CreerPanel(this, this, alClient, 0, 0, 784, 370);
  LabelRappelNiveauSecurite = CreerLabel(this, KalPanelPrincipal, 8, 6, "", 12, fsBold, clNavy);
  LabelDerniereConnexion = CreerLabel(this, KalPanelPrincipal, 8, 26, "", 11);
  KalSpeedButtonRafraichir = new TKalSpeedButton(this);
  KalSpeedButtonRafraichir->SetParent(KalPanelPrincipal);
  KalSpeedButtonRafraichir->SetBounds(652, 6, 112, 26);
  KalSpeedButtonRafraichir->SetParentFont(false);
  KalSpeedButtonRafraichir->Font().Name = "Arial";
  KalSpeedButtonRafraichir->Font().Height = -12;
  KalSpeedButtonRafraichir->SetCaption(TraduireCle("EcnPanneauControleSecuriteClientServeurRafraichir"));
  // The form cannot fetch data itself, so it only passes the click on. The test matters because
  // calling an empty std::function throws.
  KalSpeedButtonRafraichir->OnClick = [this](TObject*) {
    if (SurRafraichir) SurRafraichir(this);
  };
  LabelIPPosteConnecte =
      CreerLabel(this, KalPanelPrincipal, 8, 52,
                 TraduireCle("EcnPanneauControleSecuriteClientServeurAdressesIpConnectees"), 12, fsBold);
  KalSortedStringListIPPosteConnecte = ListeTriee(this, 8, 72, 280, 290);
  // Identified posts above, saturations below, beside the addresses.
  LabelSignaturePosteConnecte =
      CreerLabel(this, KalPanelPrincipal, 300, 52,
                 TraduireCle("EcnPanneauControleSecuriteClientServeurSignaturePosteConnecte"), 12, fsBold);
  KalSortedStringListSignaturePosteConnecte = ListeTriee(this, 300, 72, 444, 130);
  Labeltitredernieresaturation =
      CreerLabel(this, KalPanelPrincipal, 300, 212,
                 TraduireCle("EcnPanneauControleSecuriteClientServeurDerniereSaturation"), 12, fsBold);
  KalStringListSaturation = Liste(this, 300, 232, 296, 130);

  // nom is the identifier that ActualiserPanneau compares with the sort cursor; renaming it in one
  // place only would send that column's sort back to the time. titre is a translation key, not the
  // text shown.
  struct Col {
    const char* nom;
    int largeur;
    const char* titre;
  };
  // The order of these entries must match the tests on k in the drawing lambda below. The widths
  // add up to 256 of the list's 280 pixels.
  const Col colsIp[] = {{"ColPosteconnecteHeure", 74, "EcnPanneauControleSecuriteClientServeurHeure"},
                        {"ColPosteconnecteIP", 100, "EcnPanneauControleSecuriteClientServeurIP"},
                        {"ColPosteconnecteEtat", 34, "EcnPanneauControleSecuriteClientServeurEtat"},
                        {"ColPosteconnecteNbSusp", 48, "EcnPanneauControleSecuriteClientServeurNbSuspensions"}};
  // Number of the column being added. The lambdas capture it by value, so each column keeps its
  // own number although k goes on changing and is reused for the next lists.
  int k = 0;
  for (const Col& c : colsIp) {
    const std::string titre = TraduireCle(c.titre);
    KalSortedStringListIPPosteConnecte->AjouterColonne(
        c.nom, c.largeur, [titre](TKalCustomList* l, int, int, TRect& r, TListKalDrawState) { Titre(l, r, titre); },
        nullptr,
        [this, k](TKalCustomList* l, int, int aRow, TRect& r, TListKalDrawState) {
          // Skips the title rows: with one of them, row 3 shows Adresses[2]. A row above the data
          // would give a negative number, which becomes huge once unsigned and is rejected by the
          // same test as a row past the end.
          const std::size_t i = static_cast<std::size_t>(aRow - l->FixedRows());
          if (i >= Adresses.size()) return;
          const TAdresseControlee& a = Adresses[i];
          if (k == 0)
            Cellule(l, r, TimeToStr(a.Heure));
          else if (k == 1)
            Cellule(l, r, TexteAdresse(a.Ip));
          else if (k == 2)
            Cellule(l, r, a.BlackListe ? "S" : "", a.BlackListe ? clRed : clWhite);
          else
            Cellule(l, r, a.Suspensions > 0 ? std::to_string(a.Suspensions) : "", clWhite, clRed);
        },
        nullptr, titre);
    ++k;
  }
  // Same rule as for the addresses: the position of an entry is the case number in the switch
  // below. The widths add up to 419 of 444 pixels.
  const Col colsId[] = {{"ColHeure", 74, "EcnPanneauControleSecuriteClientServeurHeure"},
                        {"ColIdentification", 120, "EcnPanneauControleSecuriteClientServeurIdentification"},
                        {"ColDerIp", 100, "EcnPanneauControleSecuriteClientServeurDerIP"},
                        {"ColNbIp", 45, "EcnPanneauControleSecuriteClientServeurNbIP"},
                        {"ColEtat", 33, "EcnPanneauControleSecuriteClientServeurEtat"},
                        {"ColNbSus", 47, "EcnPanneauControleSecuriteClientServeurNbSuspensions"}};
  k = 0;
  for (const Col& c : colsId) {
    const std::string titre = TraduireCle(c.titre);
    KalSortedStringListSignaturePosteConnecte->AjouterColonne(
        c.nom, c.largeur, [titre](TKalCustomList* l, int, int, TRect& r, TListKalDrawState) { Titre(l, r, titre); },
        nullptr,
        [this, k](TKalCustomList* l, int, int aRow, TRect& r, TListKalDrawState) {
          const std::size_t i = static_cast<std::size_t>(aRow - l->FixedRows());
          if (i >= Postes.size()) return;
          const TPosteIdentifie& p = Postes[i];
          switch (k) {
            case 0:
              Cellule(l, r, TimeToStr(p.Heure));
              break;
            case 1:
              Cellule(l, r, p.Identification);
              break;
            case 2:
              Cellule(l, r, TexteAdresse(p.Ip));
              break;
            case 3:
              Cellule(l, r, std::to_string(p.ChangementsIp));
              break;
            case 4:
              // Here the state is given by the colour alone, without a letter, and the last column
              // writes a zero count as 0 instead of leaving it blank.
              Cellule(l, r, "", p.BlackListe ? clRed : clWhite);
              break;
            default:
              Cellule(l, r, std::to_string(p.Suspensions));
              break;
          }
        },
        nullptr, titre);
    ++k;
  }
  // Both columns read the same TDateTime, one for its date and the other for its time.
  const Col colsSat[] = {{"ColSaturationDate", 220, "EcnPanneauControleSecuriteClientServeurDate"},
                         {"ColSaturationHeure", 55, "EcnPanneauControleSecuriteClientServeurHeure"}};
  k = 0;
  for (const Col& c : colsSat) {
    const std::string titre = TraduireCle(c.titre);
    KalStringListSaturation->AjouterColonne(
        c.nom, c.largeur, [titre](TKalCustomList* l, int, int, TRect& r, TListKalDrawState) { Titre(l, r, titre); },
        nullptr,
        [this, k](TKalCustomList* l, int, int aRow, TRect& r, TListKalDrawState) {
          const std::size_t i = static_cast<std::size_t>(aRow - l->FixedRows());
          if (i >= Saturations.size()) return;
          Cellule(l, r, k == 0 ? DateToStr(Saturations[i]) : TimeToStr(Saturations[i]));
        },
        nullptr, titre);
    ++k;
  }
  // The cursors get their first column before SurTrierColonnes is attached, so this cannot start a
  // sort while the form is still being built.
  KalSortedStringListIPPosteConnecte->SetColonneTri(1, "ColPosteconnecteHeure");
  KalSortedStringListSignaturePosteConnecte->SetColonneTri(1, "ColHeure");
  // A new cursor on the addresses sorts at once; on the posts it waits for the next refresh.
  KalSortedStringListIPPosteConnecte->SurTrierColonnes = [this](TObject*, TypeTrisChanges) { ActualiserPanneau(); };
  // The tables are still empty: this sets each list to its title row alone.
  ActualiserPanneau();
}

// Replaces the three tables with the content of aTexte, a run of key?value? pairs. The sections
// are set aside first and parsed afterwards, so their order in the text does not matter; an
// unknown key is ignored and a repeated one keeps its last value.
void TFichePanneauControleSecuriteClientServeur::ChargerTextes(const std::string& aTexte) {
  using namespace EcnPanneauControle_detail;
  Saturations.clear();
  Adresses.clear();
  Postes.clear();
  std::string lTexte = aTexte, lSaturations, lAdresses, lPostes;
  while (!lTexte.empty()) {
    const std::string lCle = TClassParametreSecuriteClientServeur::Decouper(lTexte, "?");
    const std::string lValeur = TClassParametreSecuriteClientServeur::Decouper(lTexte, "?");
    if (lCle == "DateHeureSaturation")
      lSaturations = lValeur;
    else if (lCle == "IPPosteConnecte")
      lAdresses = lValeur;
    else if (lCle == "PosteConnecteIdentifie")
      lPostes = lValeur;
  }
  while (!lSaturations.empty()) {
    const std::string t = Champ(lSaturations);
    // Tolerates an empty entry, such as the one between two semicolons in a row. The address and
    // post loops below have no such tolerance.
    if (t.empty()) continue;
    TDateTime d = 0;
    if (!TryStrToDateTime(t, d)) throw EConvertError("'" + t + "' n'est pas une date correcte");
    Saturations.push_back(d);
  }
  std::sort(Saturations.begin(), Saturations.end(), std::greater<>());
  while (!lAdresses.empty()) {
    TAdresseControlee a;
    a.BlackListe = Champ(lAdresses) == "En Black-Liste";
    Ip(Champ(lAdresses), a.Ip);
    a.Heure = Heure(Champ(lAdresses));
    a.Suspensions = Entier(Champ(lAdresses));
    Champ(lAdresses);  // the score is not shown
    Adresses.push_back(a);
  }
  // Seven fields per post, and not in the order used for addresses: the identification and the
  // time come before the IP, and the count of IP changes closes the record.
  while (!lPostes.empty()) {
    TPosteIdentifie p;
    p.BlackListe = Champ(lPostes) == "En Black-Liste";
    p.Identification = Champ(lPostes).substr(0, 16);
    p.Heure = Heure(Champ(lPostes));
    p.Suspensions = Entier(Champ(lPostes));
    // The fifth field is not kept but must still be cut off, or Ip would receive it in place of
    // the address.
    Champ(lPostes);
    Ip(Champ(lPostes), p.Ip);
    p.ChangementsIp = Entier(Champ(lPostes));
    Postes.push_back(p);
  }
  ActualiserPanneau();
}

void TFichePanneauControleSecuriteClientServeur::ActualiserPanneau() {
  static const char* const Rappels[4] = {"EcnPanneauControleSecuriteClientServeurRappelNiveauSecuriteDesactive",
                                         "EcnPanneauControleSecuriteClientServeurRappelNiveauSecuriteFaible",
                                         "EcnPanneauControleSecuriteClientServeurRappelNiveauSecuriteMoyen",
                                         "EcnPanneauControleSecuriteClientServeurRappelNiveauSecuriteEleve"};
  static const char* const Dernieres[4] = {"EcnPanneauControleSecuriteClientServeurDernieresConnexions60Min",
                                           "EcnPanneauControleSecuriteClientServeurDernieresConnexions30Min",
                                           "EcnPanneauControleSecuriteClientServeurDernieresConnexions30Min",
                                           "EcnPanneauControleSecuriteClientServeurDernieresConnexions10Min"};
  // Levels run from 1 to 4 and index the two tables from 0: level 4 takes the last entry of each,
  // with the 10 minute text. Levels 2 and 3 share the 30 minute text. Any other value, like the
  // initial 0, leaves both labels as they are.
  if (NiveauAffiche >= 1 && NiveauAffiche <= 4) {
    LabelRappelNiveauSecurite->SetCaption(TraduireCle(Rappels[NiveauAffiche - 1]));
    LabelDerniereConnexion->SetCaption(TraduireCle(Dernieres[NiveauAffiche - 1]));
  }
  using namespace EcnPanneauControle_detail;
  // The list has a single cursor, numbered 1. The sorts are stable, so rows that tie keep their
  // previous order: sorting by state after sorting by IP leaves each state group in IP order.
  std::string lTri = KalSortedStringListIPPosteConnecte->GetColonneTri(1);
  using A = TAdresseControlee;
  if (lTri == "ColPosteconnecteIP")
    std::stable_sort(Adresses.begin(), Adresses.end(), [](const A& a, const A& b) { return IpAvant(a.Ip, b.Ip); });
  else if (lTri == "ColPosteconnecteEtat")
    std::stable_sort(Adresses.begin(), Adresses.end(), [](const A& a, const A& b) { return a.BlackListe > b.BlackListe; });
  else if (lTri == "ColPosteconnecteNbSusp")
    std::stable_sort(Adresses.begin(), Adresses.end(),
                     [](const A& a, const A& b) { return a.Suspensions > b.Suspensions; });
  else {
    // Puts the cursor back on the time when its column is not one handled above, so that the title
    // marked as sorted agrees with the order used.
    if (lTri != "ColPosteconnecteHeure") KalSortedStringListIPPosteConnecte->SetColonneTri(1, "ColPosteconnecteHeure");
    std::stable_sort(Adresses.begin(), Adresses.end(), [](const A& a, const A& b) { return a.Heure > b.Heure; });
  }
  // The posts have their own comparisons, all ascending, whereas the addresses put the newest
  // time, the blacklisted and the most suspended first.
  lTri = KalSortedStringListSignaturePosteConnecte->GetColonneTri(1);
  using P = TPosteIdentifie;
  if (lTri == "ColIdentification")
    std::stable_sort(Postes.begin(), Postes.end(), [](const P& a, const P& b) {
      // Compared in lower case so that capitals do not split the names; two names differing only
      // by case count as a tie.
      return Minuscules(a.Identification) < Minuscules(b.Identification);
    });
  else if (lTri == "ColDerIp")
    std::stable_sort(Postes.begin(), Postes.end(), [](const P& a, const P& b) { return IpAvant(a.Ip, b.Ip); });
  else if (lTri == "ColNbIp")
    std::stable_sort(Postes.begin(), Postes.end(),
                     [](const P& a, const P& b) { return a.ChangementsIp < b.ChangementsIp; });
  else if (lTri == "ColEtat")
    std::stable_sort(Postes.begin(), Postes.end(), [](const P& a, const P& b) { return a.BlackListe < b.BlackListe; });
  else if (lTri == "ColNbSus")
    std::stable_sort(Postes.begin(), Postes.end(), [](const P& a, const P& b) { return a.Suspensions < b.Suspensions; });
  else {
    if (lTri != "ColHeure") KalSortedStringListSignaturePosteConnecte->SetColonneTri(1, "ColHeure");
    std::stable_sort(Postes.begin(), Postes.end(), [](const P& a, const P& b) { return a.Heure < b.Heure; });
  }
  // One row more than the data, for the titles: 5 saturations make 6 rows.
  KalStringListSaturation->SetRowCount(static_cast<int>(Saturations.size()) + 1);
  KalSortedStringListIPPosteConnecte->Liste()->SetRowCount(static_cast<int>(Adresses.size()) + 1);
  KalSortedStringListSignaturePosteConnecte->Liste()->SetRowCount(static_cast<int>(Postes.size()) + 1);
  // The repaint is asked for explicitly because a new sort or new values can leave the row counts
  // unchanged.
  for (auto* l : {KalStringListSaturation, KalSortedStringListIPPosteConnecte->Liste(),
                  KalSortedStringListSignaturePosteConnecte->Liste()})
    l->InvaliderListe();
}

// Hands the shared page helper the form pointer, the shown flag and the panel to display.
// FermerPanneauControle must pass the same three, or the page opened here would not be the one
// closed.
void AfficherPanneauControle(TWinControl* aHote) {
  OuvrirPageRelais(FichePanneauControle, PanneauControleAffiche,
                   &TFichePanneauControleSecuriteClientServeur::KalPanelPrincipal, aHote);
}

void FermerPanneauControle() {
  FermerPageRelais(FichePanneauControle, PanneauControleAffiche,
                   &TFichePanneauControleSecuriteClientServeur::KalPanelPrincipal);
}
