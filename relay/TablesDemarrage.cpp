/*
 * Creates three Xi tables with their indexes, then fills the proxy table from a text file, one
 * line per record. Each global pointer is also the buffer of its table's current record: fields
 * are written through it before the insertion. Older tables are freed first, so the initialisation
 * can be repeated.
 */
#include "relay/TablesDemarrage.h"

#include <sys/stat.h>

#include <fstream>
#include <stdexcept>

#include "relay/DossierRelais.h"
#include "store/Comparai.h"
#include "store/Xi.h"

EnregistrementProxy* ListeDeProxys = nullptr;
EnregistrementAdresseCourte* ListeAdressesCourtes = nullptr;
EnregistrementSuiviHorodate* TableSuiviHorodate = nullptr;
TDateTime DebutSuiviHorodate = 0;

namespace TablesDemarrage_detail {
// Takes the pointer by reference and leaves it null, so a second release does nothing.
template <class T>
void Liberer(T*& aTable) {
  if (aTable) XiLiberer(aTable);
  aTable = nullptr;
}
}  // namespace TablesDemarrage_detail

void LibererTablesDemarrage() {
  TablesDemarrage_detail::Liberer(ListeDeProxys);
  TablesDemarrage_detail::Liberer(ListeAdressesCourtes);
  TablesDemarrage_detail::Liberer(TableSuiviHorodate);
}

void InitialiserTablesDemarrage(const std::string& aDossier) {
  LibererTablesDemarrage();
  XiCreer(ListeDeProxys, 0, sizeof(EnregistrementProxy), 1);
  XiDefinirIndex(ListeDeProxys, 1, 1, true);
  XiDefinirSegment(ListeDeProxys, 1, 1, &ListeDeProxys->Nom, sizeof(ListeDeProxys->Nom), ComparaisonString);

  XiCreer(ListeAdressesCourtes, 0, sizeof(EnregistrementAdresseCourte), 1);
  XiDefinirIndex(ListeAdressesCourtes, 1, 1, true);
  XiDefinirSegment(ListeAdressesCourtes, 1, 1, &ListeAdressesCourtes->Adresse, sizeof(ListeAdressesCourtes->Adresse),
                   ComparaisonString);

  EnregistrementSuiviHorodate* t = nullptr;
  XiCreer(t, 0, sizeof(EnregistrementSuiviHorodate), 3);
  TableSuiviHorodate = t;
  XiDefinirIndex(t, 1, 1, true);
  XiDefinirSegment(t, 1, 1, &t->Texte, sizeof(t->Texte), ComparaisonString);
  XiDefinirIndex(t, 2, 2, false);
  XiDefinirSegment(t, 2, 1, &t->Genre, 1, ComparaisonCaracteres);
  XiDefinirSegment(t, 2, 2, &t->Texte, sizeof(t->Texte), ComparaisonString);
  XiDefinirIndex(t, 3, 1, false);
  XiDefinirSegment(t, 3, 1, &t->Moment, sizeof(t->Moment), ComparaisonDatesInverses);
  DebutSuiviHorodate = Now();

  const std::string lChemin =
      CheminSysteme((aDossier.empty() ? RepertoireDonneesRelais() : aDossier + "/") + "listedeproxy.txt");
  struct stat st;
  // A missing file is a normal case: the tables stay created and the proxy list empty.
  if (::stat(lChemin.c_str(), &st) != 0) return;
  std::ifstream f(lChemin, std::ios::binary);
  if (!f) throw std::runtime_error("lecture impossible : listedeproxy.txt");
  std::string lLigne;
  while (std::getline(f, lLigne)) {
    // getline leaves the '\r' of a CRLF line; it goes before the cut to 20 characters so that it
    // cannot become part of a short name.
    if (!lLigne.empty() && lLigne.back() == '\r') lLigne.pop_back();
    ListeDeProxys->Nom = lLigne.substr(0, 20);
    // Index 1 is unique, so a name already present, case aside, adds no record.
    XiInserer(ListeDeProxys);
  }
  // getline ends the loop both at end of file and on a read error; bad() tells the two apart.
  if (f.bad()) throw std::runtime_error("lecture impossible : listedeproxy.txt");
}
