// The event list and the photo window rendered offscreen: the list's columns
// and fixed rows as built for the kind, a reason swatch in its colour, the red
// open mark; the photo window showing a pupil's JPEG or "?" without one.
// With VESTRAL_SAVE_PNG set, the pictures are saved there for review.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>

#include "platform/Controls.h"
#include "platform/Forms.h"
#include "platform/ImageJPEG.h"
#include "store/Traduction.h"
#include "tables/grille/FenetrePhoto.h"
#include "tables/grille/FicheGrilleAbsRet.h"
#include "tables/grille/GrilleAbsRet.h"
#include "tables/grille/ListeAbsRet.h"
#include "tables/grille/PhotoEleve.h"
#include "tables/grille/testsupport/EssaiGrille.h"
#include "ui/VCLBtns.h"
#include "ui/vclliste.h"

namespace EcranGrille_test_detail {

// Adds to the base fixture a graphical application and replaceable grid procedures, so that each
// test starts with the rights granted and fixed answers for letters.
class TEcranGrilleTest : public TEssaiGrille {
 protected:
  void SetUp() override {
    AssurerApplicationGraphique();
    TEssaiGrille::SetUp();
    // Defaults first, then the overrides: called after them, the reset would wipe the answers set
    // below.
    ReinitialiserProceduresGrilleAbsRet();
    TypeProceduresGrilleAbsRet& p = ProceduresGrilleAbsRet();
    p.DroitSaisieAbsences = p.DroitPublipostageAbsences = p.DroitEnvoiSMSAbsences = [] { return true; };
    p.LibelleLettreType = [](uint32_t) { return std::string("Convocation"); };
    p.LettreTypeAvecDocument = [](uint32_t) { return true; };
  }
  // Undoes the procedures and the photo request, both global, before the base fixture is taken
  // down.
  void TearDown() override {
    ReinitialiserProceduresGrilleAbsRet();
    ReinitialiserRequetePhoto();
    TEssaiGrille::TearDown();
  }
};
}  // namespace EcranGrille_test_detail

using namespace EcranGrille_test_detail;

// Builds three absences, fills the event table from them, and checks the list both by its
// properties and by the pixels it draws.
TEST_F(TEcranGrilleTest, EventListRendersItsColumnsSwatchesAndOpenMark) {
  UniteMotifAbsence.AllerA(Motif);
  // Only the middle byte is set, so the colour is green whichever end of the value holds red.
  const uint32_t lVert = 0x00C000;
  std::memcpy(UniteMotifAbsence.Enregistrement() + DispositionMotifAbsence::Couleur, &lVert, 4);
  // The code is stored with its length in front: byte 2, then the two letters, so 3 bytes are
  // copied and the closing zero is left out.
  std::memcpy(UniteMotifAbsence.Enregistrement() + DispositionMotifAbsence::Code, "\x02MA", 3);
  XiModifier(UniteMotifAbsence.Handle());
  Absence(1, Eleve, Motif, PlaceAn(4, 0, 0), PlaceAn(4, 0, 1), 100);
  Absence(2, Eleve, Motif, PlaceAn(4, 1, 2), PlaceAn(4, 1, 3), 50);
  // The third absence has reason 0 and end -1, which makes it an open one; its row is the one
  // searched for the red mark.
  Absence(3, Eleve, 0, PlaceAn(4, 2, 0), -1);
  Semaines({4});
  Eleves({Eleve});
  GenreSaisieGrille = 0;
  RemplirTableLignesEvenements();

  TForm f;
  f.SetBounds(0, 0, 1600, 170);
  TKalStringList* l = new TKalStringList(&f);
  l->SetParent(&f);
  l->SetAlign(alClient);
  l->SetColor(clWhite);
  l->SetFixedCols(0);
  TailleAffichageGrille = 7;
  ConstruireColonnesListeAbsRet(l);
  ActualiserListeAbsRet(l, nullptr);
  EXPECT_EQ(l->FixedRows(), 2);
  // Two header rows plus one row for each of the three absences.
  EXPECT_EQ(l->RowCount(), 5);
  EXPECT_EQ(l->GetNombreColonnes(), 16);
  EXPECT_EQ(l->GetNomColonneAffichee(11), "6") << "settled after health (positions from 1)";
  EXPECT_EQ(l->GetLargeurColonneParNom("2"), 250);

  f.SetVisible(true);
  const QImage img = CaptureControle(l);
  SauverPngSiDemande(img, "liste_absences_grille");
  // The reason swatch of the first row, inside its inset square.
  const TRect r = l->RectangleCellule(1, 2);
  // Row 2 is the first event, after header rows 0 and 1. The sample point is 5 pixels inside the
  // left edge, at mid height.
  EXPECT_EQ(QRgbVersCouleur(img.pixel(r.Left + 5, r.Top + r.Height() / 2)), lVert);
  // The open mark of the third row is red somewhere in its cell.
  const TRect o = l->RectangleCellule(3, 4);
  bool lRouge = false;
  for (int x = o.Left; x < o.Right; ++x)
    for (int y = o.Top; y < o.Bottom; ++y) {
      const QRgb c = img.pixel(x, y);
      // Wide limits instead of one exact colour, so a red blended at the edges of the drawing
      // still counts.
      lRouge = lRouge || (qRed(c) > 180 && qGreen(c) < 80 && qBlue(c) < 80);
    }
  EXPECT_TRUE(lRouge);
  // The display size is a global that outlives the test, so it is set back to 3, as the other
  // tests here do.
  TailleAffichageGrille = 3;
}

// Encodes a plain reddish picture, serves it through the replaced photo request, then checks the
// window with a photo and without.
TEST_F(TEcranGrilleTest, PhotoWindowShowsThePupilsJpegOrAQuestionMark) {
  TJPEGImage j;
  std::vector<uint8_t> rgb(60 * 75 * 3);
  for (size_t i = 0; i < rgb.size(); i += 3) rgb[i] = 200, rgb[i + 1] = 40, rgb[i + 2] = 40;
  j.DefinirPixels(60, 75, rgb);
  // Static, because a lambda without captures can still use static locals.
  static std::vector<uint8_t> lOctets;
  lOctets = j.Encoder(95);
  static uint32_t lDemande = 0;
  RequetePhoto().Lire = [](uint32_t, uint32_t aValeur, bool, std::vector<uint8_t>& r) -> uint8_t {
    lDemande = aValeur;
    // Only the value 501 gets a picture; another value gets an empty buffer, which is how the
    // second half of the test obtains a pupil without a photo.
    r = aValeur == 501 ? lOctets : std::vector<uint8_t>{};
    return 1;
  };
  TFenetrePhoto f;
  FenetrePhoto() = &f;
  PositionsPhoto[2] = {1, 0, 0};  // shown, never placed
  AfficherPhotoEleve(Eleve, 2);
  EXPECT_EQ(lDemande, 501u);
  // 80 by 100 keeps the proportions of the 60 by 75 picture: 60 * 100 / 75 = 80.
  EXPECT_EQ(f.Width(), 80);
  EXPECT_EQ(f.Height(), 100);
  EXPECT_EQ(f.Left(), 1024 - 80 - 20) << "placed again beside the reference area";
  EXPECT_TRUE(f.Image->Visible());
  EXPECT_FALSE(f.Etiquette->Visible());
  // An assertion that stops the test, since the pixel read below needs a loaded picture.
  ASSERT_EQ(f.Image->Picture.Width(), 60);
  const QRgb c = f.Image->Picture.Image().pixel(30, 30);
  // JPEG is lossy, so 200 and 40 are checked with a margin rather than exactly.
  EXPECT_GT(qRed(c), 170);
  EXPECT_LT(qGreen(c), 80);
  f.SetVisible(true);
  SauverPngSiDemande(CaptureControle(&f), "fenetre_photo");

  ChargerPhotoEleve(Eleve2);  // no photo
  EXPECT_FALSE(f.Image->Visible());
  EXPECT_TRUE(f.Etiquette->Visible());
  EXPECT_EQ(f.Etiquette->Caption(), "?");
  SauverPngSiDemande(CaptureControle(&f), "fenetre_photo_sans");
  // The global points to a local window; it must be cleared before that window is destroyed at the
  // end of the test.
  FenetrePhoto() = nullptr;
  PositionsPhoto = {};
}

TEST_F(TEcranGrilleTest, DayPanelLayoutFollowsTheGridColumns) {
  // 5 days over 660 pixels after a 60-pixel row-title column: W = 120.
  const TypeDispositionJours d = DispositionPanneauxJours(660, 60, 0, 0, 5, 36);
  EXPECT_EQ(d.Largeur, 120);
  // The lefts step by one column width: 60 + 25 = 85 for the first day, 60 + 2 * 120 + 25 = 325
  // for the third.
  EXPECT_EQ(d.GaucheRepas[0], 60 + 25);
  EXPECT_EQ(d.GaucheRepas[2], 60 + 240 + 25);
  // The first two arrows stand on their column edges, 60 and 180; the third is expected at 299,
  // one pixel before its edge at 300. The outer parentheses keep the commas from splitting the
  // macro's arguments.
  EXPECT_EQ((std::array<int32_t, 3>{d.GaucheFleche[0], d.GaucheFleche[1], d.GaucheFleche[2]}),
            (std::array<int32_t, 3>{60, 180, 299}));
  EXPECT_EQ(d.HautFleche, 21);
  EXPECT_EQ(DispositionPanneauxJours(660, 60, 0, 17, 0, 36).Largeur, 0) << "no day shown: nothing laid out";
}

TEST_F(TEcranGrilleTest, ScreenFrameShowsTitleListTotalsAndDayButtons) {
  // Places 0 to 3 fill the Monday, places 0 to 1 only a part of the Tuesday; the two button tags
  // checked below depend on that difference.
  Absence(1, Eleve, Motif, PlaceAn(4, 0, 0), PlaceAn(4, 0, 3));
  Absence(2, Eleve, Motif, PlaceAn(4, 1, 0), PlaceAn(4, 1, 1));
  UniteEleve.AllerA(Eleve);
  // The text helper writes into a vector, so the record is copied out, given its names, copied
  // back and only then saved.
  std::vector<uint8_t> e(UniteEleve.Enregistrement(), UniteEleve.Enregistrement() + DispositionEleve::Taille);
  EcrireTexte(e, DispositionEleve::Nom, "DURAND");
  EcrireTexte(e, DispositionEleve::Prenom, "Anne");
  std::memcpy(UniteEleve.Enregistrement(), e.data(), e.size());
  XiModifier(UniteEleve.Handle());
  Semaines({4});
  Eleves({Eleve});
  GenreSaisieGrille = 0;
  GenreListeEleves = 3;
  MotifAbsenceCourant = Motif;
  GrilleActive = 1;
  TailleAffichageGrille = 7;
  {
    // The inner block destroys the form before the globals set above are put back.
    TFicheGrilleAbsRet f;
    f.SetBounds(0, 0, 1600, 560);
    f.Rafraichir();
    EXPECT_NE(f.LabelTitre->Caption().find(TraduireCle("EcnAffGrilleAbsRetEleveAbsencesDe")), std::string::npos);
    EXPECT_NE(f.LabelTitre->Caption().find(TraduireCle("EcnAffGrilleAbsRetEleveDeLaClasse")), std::string::npos);
    EXPECT_EQ(f.ListeAbsRet->RowCount(), 4);
    EXPECT_EQ(f.LabelTotaux->Caption(), TraduireCle("EcnAffGrilleAbsRetEleveSurLAnnee"));
    const std::string lTotal = f.ValeurTotaux->Caption(), lDJ = " " + TraduireCle("EcnAffGrilleAbsRetEleveDJ");
    // Without this guard a total shorter than its unit would make the unsigned subtraction below
    // wrap round.
    ASSERT_GT(lTotal.size(), lDJ.size());
    EXPECT_EQ(lTotal.substr(lTotal.size() - lDJ.size()), lDJ);
    // Monday wholly absent with the current reason: remove; Tuesday: mark.
    EXPECT_TRUE(f.PanelFleche[0]->Visible());
    EXPECT_EQ(f.BtnFleche[0]->Tag, 1);
    EXPECT_EQ(f.BtnFleche[1]->Tag, 0);
    EXPECT_FALSE(f.PanelFleche[5]->Visible()) << "five days shown";
    f.SetVisible(true);
    SauverPngSiDemande(CaptureControle(&f), "fiche_grille_absences");
  }
  GrilleActive = 0;
  GenreListeEleves = 0;
  TailleAffichageGrille = 3;
}

// Four columns are created at width 40, a value none of the definitions gives, so a column still
// at 40 is one that the initialisation did not touch.
TEST_F(TEcranGrilleTest, PupilListColumnsFollowTheirDefinitionsFromTheDummyColumn) {
  TForm f;
  TKalStringList* l = new TKalStringList(&f);
  l->SetParent(&f);
  for (const char* n : {"ColEleveAvant", "ColEleveBidon", "ColEleveNom", "ColEleveJeuCoeff"})
    l->AjouterColonne(
        n, 40, nullptr, nullptr, nullptr, [](TKalCustomList*, int, int, TypeToucheDeValidation&, bool&) {}, n);
  auto Def = [](const char* n, uint8_t o, int32_t p, int32_t w) {
    TypeDefinitionColonneEleve d{n, o, p, {}};
    d.Largeurs.fill(w);
    // Only the fifth width is doubled, so a wrong index for display size 5 would show: the name
    // column must be 2 * 90 = 180, not 90.
    d.Largeurs[4] = w * 2;
    return d;
  };
  const std::vector<TypeDefinitionColonneEleve> lDefs = {Def("ColEleveAvant", 0, 4, 11), Def("ColEleveBidon", 1, 1, 5),
                                                         Def("ColEleveNom", 7, 2, 90),
                                                         Def("ColEleveJeuCoeff", 1, 3, 30)};
  InitialiserColonnesListeEleves(l, lDefs, 5);
  const int lNom = l->ChercherColonne("ColEleveNom"), lJeu = l->ChercherColonne("ColEleveJeuCoeff"),
            lAvant = l->ChercherColonne("ColEleveAvant");
  EXPECT_EQ(l->GetLargeurColonne(lNom), 180) << "width of display size 5";
  EXPECT_TRUE(l->EstColonneAffichee(lNom));
  EXPECT_TRUE(l->EstColonneEditable(lNom));
  EXPECT_FALSE(l->EstColonneAffichee(lJeu));
  EXPECT_FALSE(l->EstColonneEditable(lJeu));
  EXPECT_EQ(l->GetLargeurColonne(lAvant), 40) << "columns before the dummy one are left alone";
  EXPECT_TRUE(l->Visible());
  // With both settings non-zero the same definitions must now show the column that was hidden a
  // moment ago.
  ReglageJeuCoeffA = 2, ReglageJeuCoeffB = 5;
  InitialiserColonnesListeEleves(l, lDefs, 5);
  EXPECT_TRUE(l->EstColonneAffichee(lJeu));
  ReglageJeuCoeffA = ReglageJeuCoeffB = 0;
}

// At display size 3 every lower caption of both kinds is drawn whole (on
// several lines, smaller if needed, within its cell); the embossed captions
// stand over both header rows.
TEST_F(TEcranGrilleTest, HeaderCaptionsAtDisplaySize3AreWholeAndEmbossedOverBothRows) {
  Absence(1, Eleve, Motif, PlaceAn(4, 0, 0), PlaceAn(4, 0, 1), 100);
  // The late arrival gives the second kind a row of its own, as the absence does for the first.
  Retard(1, Eleve, PlaceAn(4, 1, 0));
  Semaines({4});
  Eleves({Eleve});
  TailleAffichageGrille = 3;
  for (uint8_t lGenre : {uint8_t{0}, uint8_t{1}}) {
    SCOPED_TRACE(int{lGenre});
    GenreSaisieGrille = lGenre;
    RemplirTableLignesEvenements();
    TForm f;
    f.SetBounds(0, 0, 1300, 170);
    TKalStringList* l = new TKalStringList(&f);
    l->SetParent(&f);
    l->SetAlign(alClient);
    l->SetColor(clWhite);
    l->SetFixedCols(0);
    ConstruireColonnesListeAbsRet(l);
    ActualiserListeAbsRet(l, nullptr);
    f.SetVisible(true);
    const QImage img = CaptureControle(l);
    SauverPngSiDemande(img, lGenre == 0 ? "entetes_absences_taille3" : "entetes_retards_taille3");
    for (int i = 0; i < l->GetNombreColonnes(); ++i) {
      const TypeTitreListeAbsRet t = TitreColonneListeAbsRet(lGenre, 1, i);
      if (t.Bas.empty() || t.Bas == "ENVELOPPE" || t.Bas == "ENVOISMS") continue;
      SCOPED_TRACE(t.Bas);
      // An embossed caption with no upper text owns both header cells, so its rectangle is
      // stretched up to the top of row 0.
      const bool lDeux = t.Relief && t.Haut.empty();
      TRect r = l->RectangleCellule(i, 1);
      if (lDeux) r.Top = l->RectangleCellule(i, 0).Top;
      const std::string lTexte = TraduireCle(t.Bas.c_str());
      TCanvas& c = l->Canvas();
      // The wrapping call may leave a smaller font on the canvas to make the caption fit. The
      // checks measure with that font, and the size is put back before the next column.
      const int lTaille = c.Font.Size();
      c.Font.Style = fsBold;
      const std::vector<std::string> lLignes = LignesLegendeListeAbsRet(c, r.Width(), r.Height(), lTexte);
      std::string lJointes, lSansBlancs;
      for (const std::string& x : lLignes) {
        EXPECT_LE(c.TextWidth(x), r.Width() - 4) << x;
        // Blanks are dropped on both sides of the comparison, because a line break takes the place
        // of a blank; what remains must match letter for letter.
        for (char ch : x) lJointes += ch == ' ' ? std::string() : std::string(1, ch);
      }
      for (char ch : lTexte) lSansBlancs += ch == ' ' ? std::string() : std::string(1, ch);
      EXPECT_EQ(lJointes, lSansBlancs) << "nothing of the caption is lost";
      // The sample text has both a tall letter and one that goes below the line, so it gives a
      // full line height.
      EXPECT_LE(static_cast<int>(lLignes.size()) * c.TextHeight("Ag"), r.Height());
      c.Font.SetSize(lTaille);
      if (lDeux) {
        // Part of the caption's ink lies in the upper row.
        const TRect h = l->RectangleCellule(i, 0);
        // Counts dark pixels of the upper cell, leaving out its outer edge so that a border line
        // is not taken for text.
        int k = 0;
        for (int x = h.Left + 1; x < h.Right - 1; ++x)
          for (int y = h.Top + 1; y < h.Bottom; ++y) {
            const QRgb p = img.pixel(x, y);
            k += qRed(p) < 110 && qGreen(p) < 110 && qBlue(p) < 110;
          }
        EXPECT_GT(k, 0) << "drawn over both rows";
      }
    }
  }
  TailleAffichageGrille = 3;
}
