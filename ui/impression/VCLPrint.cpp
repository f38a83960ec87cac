/*
 * Prints through Qt: a printer is picked from a cached list, a QPrinter and QPainter are opened on
 * it or on a PDF file, and the canvas draws with that borrowed painter. A document runs from
 * DebutDocument through drawing and FinPage calls to TerminerImpression. FinPage only notes a page
 * break; the canvas calls back into the printer before it draws, and the new page starts there.
 * Texts are Windows-1252 on the outside and are converted where they meet Qt.
 */
#include "ui/impression/VCLPrint.h"

#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <algorithm>

#include "platform/Cp1252.h"
#include "platform/Format.h"
#include "platform/Unites.h"

namespace {
// The literals are cut after \xE9 because a hex escape swallows the hex digits that follow it,
// such as the f of "faut".
const char* const MsgAucuneParDefaut = "Aucune imprimante par d\xE9" "faut s\xE9lectionn\xE9" "e";
const char* const MsgIncorrecte = "Imprimante s\xE9lectionn\xE9" "e incorrecte";
const char* const MsgPasEnCours = "L'imprimante n'imprime pas pour l'instant";
const char* const MsgEnCours = "Impression en cours";

TSourceImprimantes Source;

// Port stays empty here, so ChoisirImprimante matches these entries by device name alone.
ImprimantesSysteme ImprimantesQt() {
  ImprimantesSysteme s;
  for (const QPrinterInfo& i : QPrinterInfo::availablePrinters())
    s.Imprimantes.push_back({Utf8VersCp1252(i.makeAndModel().toStdString()), Utf8VersCp1252(i.printerName().toStdString()), {}});
  s.ParDefaut = Utf8VersCp1252(QPrinterInfo::defaultPrinterName().toStdString());
  return s;
}

ImprimantesSysteme Systeme() { return Source ? Source() : ImprimantesQt(); }

QString VersQ(const std::string& t) { return QString::fromStdString(Cp1252VersUtf8(t)); }

std::unique_ptr<TKalPrinter> Instance;
}  // namespace

void DefinirSourceImprimantes(TSourceImprimantes aSource) { Source = std::move(aSource); }

// ---- canvas ----

void TCanevasImprimante::appliquer() {
  // The callback runs first so that a pending page exists before anything lands on it. Font and
  // Pen are public and may change between calls, so both are applied again each time.
  if (avantDessin_) avantDessin_();
  if (!peintre_) throw EKalPrinter(MsgPasEnCours);
  peintre_->setFont(Font.VersQFont());
  peintre_->setPen(QColor::fromRgb(CouleurVersQRgb(Pen.Color)));
}

void TCanevasImprimante::TextOut(int x, int y, const std::string& t) {
  appliquer();
  peintre_->setPen(QColor::fromRgb(CouleurVersQRgb(Font.Color)));
  const QFontMetrics m(peintre_->font(), peintre_->device());
  // Qt places text by its baseline; adding the ascent makes y the top of the line.
  peintre_->drawText(x, y + m.ascent(), VersQ(t));
}

// Measuring also goes through appliquer, so it needs an open document and starts a pending page.
// An empty text is measured as "W" to give a usable line height.
int TCanevasImprimante::TextHeight(const std::string& t) {
  appliquer();
  return QFontMetrics(peintre_->font(), peintre_->device()).boundingRect(VersQ(t.empty() ? "W" : t)).height();
}

void TCanevasImprimante::MoveTo(int x, int y) { pos_ = Point(x, y); }

void TCanevasImprimante::LineTo(int x, int y) {
  appliquer();
  peintre_->drawLine(pos_.X, pos_.Y, x, y);
  pos_ = Point(x, y);
}

void TCanevasImprimante::Rectangle(int l, int t, int r, int b) {
  appliquer();
  // Qt's outline reaches one pixel past the given size, so r and b stay exclusive: l = 10, r = 20
  // gives width 9 and a right edge at 19.
  peintre_->drawRect(l, t, r - l - 1, b - t - 1);
}

// ---- printer ----

TKalPrinter::TKalPrinter() {
  canvas_.avantDessin_ = [this] {
    // A page ended by FinPage is followed by a new one only when something is drawn.
    if (pageEnAttente_ && imprimante_) {
      imprimante_->newPage();
      pageEnAttente_ = false;
    }
  };
}

TKalPrinter::~TKalPrinter() {
  // A document still open is finished here, and its errors are swallowed because a destructor must
  // not throw.
  if (impression_) {
    try {
      TerminerImpression();
    } catch (...) {
    }
  }
  fermer();
}

void TKalPrinter::fermer() {
  // The painter must end before its QPrinter is destroyed, and the canvas must drop its borrowed
  // pointer with it.
  if (peintre_ && peintre_->isActive()) peintre_->end();
  peintre_.reset();
  canvas_.peintre_ = nullptr;
  imprimante_.reset();
  etat_ = 0;
}

const std::vector<std::string>& TKalPrinter::ListeImprimantes() {
  if (!noms_) {
    // Both lists are built in locals and stored together, so an exception leaves noms_ null and
    // the next call tries again.
    auto noms = std::make_unique<std::vector<std::string>>();
    std::vector<TKalPrinterDevice> p;
    for (const TKalPrinterDevice& d : Systeme().Imprimantes) {
      noms->push_back(d.Device);
      p.push_back(d);
    }
    peripheriques_ = std::move(p);
    noms_ = std::move(noms);
  }
  return *noms_;
}

const std::vector<TKalPrinterDevice>& TKalPrinter::Peripheriques() {
  ListeImprimantes();
  return peripheriques_;
}

int TKalPrinter::IndexImprimante() {
  if (index_ == -1) ChoisirImprimanteParDefaut();
  return index_;
}

void TKalPrinter::ChoisirImprimanteParDefaut() {
  ImprimantesSysteme s = Systeme();
  // A default printer that is missing from the cached list gives the same error as having none.
  if (s.ParDefaut.empty()) throw EKalPrinter(MsgAucuneParDefaut);
  const auto& noms = ListeImprimantes();
  auto it = std::find(noms.begin(), noms.end(), s.ParDefaut);
  if (it == noms.end()) throw EKalPrinter(MsgAucuneParDefaut);
  // Copied, because ChoisirImprimante takes references and may append to peripheriques_, which can
  // move its elements.
  const TKalPrinterDevice d = peripheriques_[static_cast<size_t>(it - noms.begin())];
  ChoisirImprimante(d.Device, d.Driver, d.Port);
}

void TKalPrinter::ChoisirImprimante(const std::string& aDevice, const std::string& aDriver, const std::string& aPort,
                                    std::vector<uint8_t> aReglages) {
  // Refused during a document, since fermer below would destroy the context being printed on.
  VerifierImpression(false);
  reglages_ = std::move(aReglages);
  capacites_ = 0;
  // The settings' field mask (32 bits at offset 40).
  if (reglages_.size() >= 44) {
    // The mask is read low byte first: bytes 01 81 00 00 give 0x8101, which sets all three
    // capability bits, 7. Settings shorter than 44 bytes leave capacites_ at 0.
    const uint32_t masque = reglages_[40] | (reglages_[41] << 8) | (reglages_[42] << 16) |
                            (static_cast<uint32_t>(reglages_[43]) << 24);
    if (masque & 0x100) capacites_ |= 1;
    if (masque & 0x1) capacites_ |= 2;
    if (masque & 0x8000) capacites_ |= 4;
  }
  fermer();
  ListeImprimantes();
  int trouve = -1;
  for (size_t i = 0; i < peripheriques_.size(); ++i) {
    const TKalPrinterDevice& d = peripheriques_[i];
    // An entry without a port matches whatever port is asked for.
    if (d.Device == aDevice && (d.Port.empty() || d.Port == aPort)) {
      trouve = static_cast<int>(i);
      break;
    }
  }
  if (trouve < 0) {
    // An unlisted printer is added to both lists at once, because index_ addresses the same entry
    // in each.
    noms_->push_back(Format("%s sur %s", {aDevice, aPort}));
    peripheriques_.push_back({aDriver, aDevice, aPort});
    trouve = static_cast<int>(noms_->size()) - 1;
  }
  index_ = trouve;
}

void TKalPrinter::AffecterEtat(int aEtat) {
  if (aEtat == etat_) return;
  if (aEtat == 0) {
    if (impression_) FinDocument();
    fermer();
    return;
  }
  if (aEtat == 1 && etat_ == 2) return;  // the device context answers questions as well
  // Everything is built in locals and stored only once begin has succeeded, so a failure leaves
  // the current state as it was.
  auto imp = std::make_unique<QPrinter>(QPrinter::HighResolution);
  // index_ is read directly, not through IndexImprimante, so having no selection leads to the PDF
  // file instead of a missing-default error.
  const TKalPrinterDevice* d = index_ >= 0 ? &peripheriques_[static_cast<size_t>(index_)] : nullptr;
  QPrinterInfo info = d ? QPrinterInfo::printerInfo(VersQ(d->Device)) : QPrinterInfo();
  if (!info.isNull()) {
    imp->setPrinterName(info.printerName());
  } else if (!FichierPdf.empty()) {
    imp->setOutputFormat(QPrinter::PdfFormat);
    imp->setOutputFileName(VersQ(FichierPdf));
  } else {
    throw EKalPrinter(MsgIncorrecte);
  }
  imp->setPageSize(QPageSize(QPageSize::A4));
  imp->setDocName(VersQ(titre_));
  if (aEtat == 2) {
    auto p = std::make_unique<QPainter>();
    if (!p->begin(imp.get())) throw EKalPrinter(MsgIncorrecte);
    peintre_ = std::move(p);
    canvas_.peintre_ = peintre_.get();
  }
  imprimante_ = std::move(imp);
  etat_ = aEtat;
}

void TKalPrinter::VerifierImpression(bool aAttendue) const {
  if (aAttendue && !impression_) throw EKalPrinter(MsgPasEnCours);
  if (!aAttendue && impression_) throw EKalPrinter(MsgEnCours);
}

void TKalPrinter::DebutDocument(const std::string& aTitre) {
  VerifierImpression(false);
  // Closing first brings the state to 0; otherwise AffecterEtat(2) would return at once when a
  // context is already open. The title is set before that call because it is handed to the new
  // QPrinter, and impression_ is raised after it so a failed opening leaves no document running.
  fermer();
  titre_ = aTitre;
  AffecterEtat(2);
  impression_ = true;
  abandonne_ = false;
  pageEnAttente_ = false;
  page_ = 1;
}

void TKalPrinter::FinPage() {
  VerifierImpression(true);
  // The page number moves on at once, while the sheet itself waits for the next use of the canvas.
  pageEnAttente_ = true;
  ++page_;
}

void TKalPrinter::FinDocument() {
  if (!abandonne_ && peintre_ && peintre_->isActive()) peintre_->end();
  impression_ = false;
  abandonne_ = false;
  pageEnAttente_ = false;
  page_ = 0;
  fermer();
}

void TKalPrinter::TerminerImpression() {
  // FinPage also serves as the check here: it throws when no document is running.
  FinPage();
  pageEnAttente_ = false;  // the last page is not followed by an empty one
  FinDocument();
}

void TKalPrinter::Abandonner() {
  VerifierImpression(true);
  abandonne_ = true;
  if (imprimante_) imprimante_->abort();
}

int TKalPrinter::LargeurPage() const { return imprimante_ ? imprimante_->width() : 0; }
int TKalPrinter::HauteurPage() const { return imprimante_ ? imprimante_->height() : 0; }

TKalPrinter& KalPrinter() {
  if (!Instance) Instance = std::make_unique<TKalPrinter>();
  return *Instance;
}

void LibererKalPrinter() { Instance.reset(); }

void EnregistrerUniteVCLPrint() {
  // The unit's start creates the object early, and its end frees it; a later KalPrinter call would
  // create a new one.
  EnregistrerUnite("VCLPrint", [] { KalPrinter(); }, &LibererKalPrinter);
}
