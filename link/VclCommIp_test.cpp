/*
 * These tests drive the link's frame codec and dispatch loop without a socket. A component
 * subclass captures what it would send and records what it dispatches, so a test can compare exact
 * bytes or feed hand-built frames back in. Received bytes go into one queue per component, are
 * decoded under its receive descriptor, and end either as a recorded message or as points against
 * the peer in a local blacklist. Tests that count signals must therefore set the peer address
 * before receiving. The later tests use the codec directly, to check that state it keeps between
 * frames never changes a result.
 */
#include "link/VclCommIp.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

namespace VclCommIp_test_detail {

// Turns two hex digits into one byte. The condition i + 1 < size drops a lone last digit, so an
// expected string of odd length would come out one byte short without an error.
std::vector<uint8_t> HexTrame(const std::string& h) {
  std::vector<uint8_t> v;
  for (size_t i = 0; i + 1 < h.size(); i += 2) v.push_back(static_cast<uint8_t>(std::stoi(h.substr(i, 2), nullptr, 16)));
  return v;
}

// One dispatched message; the body is copied so that it can be checked after the receive loop has
// returned.
struct Recu {
  uint32_t code;
  AdresseMessage adresse;
  std::vector<uint8_t> corps;
};

// A component whose sends are captured and whose receptions are recorded.
class TComposantEssai : public TCommunicationIp {
public:
  TComposantEssai() {
    // Without a list of its own the component would have nowhere to record signals, and Signaux
    // reads this one.
    listeNoire = &liste;
    // Threshold high enough to count several signals.
    liste.SeuilAdresse = 1000000;
    // The 500 here and the divisor in Signaux go together: a score of 1000 reads as two signals.
    // Change both or the counts are wrong.
    liste.DefinirEvenement(EvenementEchangeDonnees, 0, 0, 500, 1);
    // The bounds come from the shared description table, so the size tests check the real limits
    // while Noter replaces the real handlers. A code absent from the table would stay unregistered
    // and its messages would be signalled.
    for (uint32_t code : {CM_ENVOYER_STREAM, CM_DEMANDER_IDENTIFICATION, CM_ENVOYER_REQUETE})
      for (const TDescriptionMessage& d : DescriptionsMessages())
        if (d.code == code) EnregistrerMessage(d.code, d.nom, d.tailleMin, d.tailleMax, Noter());
    // A handler that records and then answers false, to stop the receive loop on demand. Its
    // bounds 0, 0 admit an empty body only.
    EnregistrerMessage(0x00990001, "CM_ARRET", 0, 0, [this](auto&, auto&, uint32_t c, auto*, uint32_t) {
      recus.push_back({c, {}, {}});
      return false;
    });
  }
  std::string Port() override { return "0"; }
  // Takes the place of the socket: applies the send descriptor as a real kind would and keeps a
  // copy of the resulting bytes. If ciphering fails, ASSERT_TRUE returns at once and nothing is
  // captured, so the size checks in the tests fail too.
  void EnvoyerPaquet(const AdresseMessage&, const uint8_t* p, uint32_t t) override {
    const uint8_t* envoye;
    uint32_t taille;
    ASSERT_TRUE(ChiffrerPaquet(p, t, envoye, taille, envoi));
    envoyes.emplace_back(envoye, envoye + taille);
  }
  // Removes the pause, since no socket has to drain here.
  void AttendreDepartDeconnexion() override {}
  // Records the disconnection as Noter does, but answers false, so frames queued behind it stay
  // there until the next call.
  bool TraiterDeconnexion(const sockaddr_in&, const AdresseMessage& a, uint32_t c, const uint8_t* d,
                          uint32_t t) override {
    recus.push_back({c, a, std::vector<uint8_t>(d, d + t)});
    return false;
  }
  TTraitementMessage Noter() {
    return [this](const sockaddr_in&, const AdresseMessage& a, uint32_t c, const uint8_t* d, uint32_t t) {
      recus.push_back({c, a, std::vector<uint8_t>(d, d + t)});
      return true;
    };
  }
  // Derives the number of signals from the peer's score. It looks up the fixed address given by
  // Pair(); a component whose pair was left zeroed would be signalled under another address and
  // this would read 0. An address the list does not know also counts as 0.
  uint32_t Signaux() const {
    const TAdresseSuivie* a = liste.Adresse("10.1.2.3");
    return a ? a->Score / 500 : 0;
  }
  // Plays one socket delivery: append, then dispatch with no frame budget. Bytes of an incomplete
  // frame remain in file for the next call.
  void Recevoir(const std::vector<uint8_t>& octets) {
    file.Ajouter(octets.data(), static_cast<uint32_t>(octets.size()));
    TraiterReception(file, pair, reception);
  }

  TClassBlackListageClientServeur liste;
  TypeChiffrementConnexion envoi, reception;
  TBufferDynamique file;
  sockaddr_in pair{};
  std::vector<std::vector<uint8_t>> envoyes;
  std::vector<Recu> recus;

  static sockaddr_in Pair() {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    inet_pton(AF_INET, "10.1.2.3", &a.sin_addr);
    return a;
  }
};

// Builds a mode-1 frame independently of the codec's writer, so that a mistake shared by writer
// and reader cannot hide. The 15-byte message header holds 1 at offset 0, the code at 2, the
// connection at 6, the mode at 10 and the body length at 11, little-endian; offset 1 stays 0. With
// a 3-byte body, 18 bytes are compressed.
std::vector<uint8_t> TramePlate(uint32_t code, const std::vector<uint8_t>& corps, AdresseMessage adr = {}) {
  std::vector<uint8_t> m(15 + corps.size());
  m[0] = 1;
  EcrireUInt32LE(m.data() + 2, code);
  EcrireUInt32LE(m.data() + 6, uint32_t(adr.identConnexion));
  m[10] = adr.mode;
  EcrireUInt32LE(m.data() + 11, uint32_t(corps.size()));
  std::copy(corps.begin(), corps.end(), m.begin() + 15);
  uLongf n = compressBound(m.size());
  std::vector<uint8_t> z(n);
  // compress2 replaces n, the capacity, with the size really written; the frame length and the
  // copy below depend on that new value.
  compress2(z.data(), &n, m.data(), m.size(), 9);
  std::vector<uint8_t> f = {1, 1, 0, 0, 0, 0};
  EcrireUInt32LE(f.data() + 2, uint32_t(n));
  f.insert(f.end(), z.begin(), z.begin() + n);
  return f;
}

// A bare 6-byte frame header. The length is written as given, with no data behind it, so tests can
// announce impossible or unfinished frames.
std::vector<uint8_t> Tete(uint8_t version, uint8_t mode, uint32_t longueur) {
  std::vector<uint8_t> f = {version, mode, 0, 0, 0, 0};
  EcrireUInt32LE(f.data() + 2, longueur);
  return f;
}

}  // namespace VclCommIp_test_detail

using namespace VclCommIp_test_detail;

TEST(VclCommIp, TramePlateDemanderHost) {
  TComposantEssai c;
  c.EnvoyerDemandeHost({0, 0});
  ASSERT_EQ(c.envoyes.size(), 1u);
  // The length field 0d000000 is 13, the number of zlib bytes after the 6-byte header, so the
  // frame is 19 bytes long. An exact comparison pins both the header layout and the compression
  // settings.
  EXPECT_EQ(c.envoyes[0], HexTrame("01010d00000078da6364606640020000450005"));
}

TEST(VclCommIp, TrameChiffreeDemanderHost) {
  TComposantEssai c;
  // Fixes the bytes the cipher draws; with varying ones the frame could not be compared with a
  // constant.
  c.Cryptage().TirerOctet = [] { return uint8_t(0); };
  c.envoi = {2, "ABC"};
  c.EnvoyerDemandeHost({0, 0});
  ASSERT_EQ(c.envoyes.size(), 1u);
  // Here the length 38000000 is 56 and covers everything after the 6-byte header, 62 bytes in all.
  EXPECT_EQ(c.envoyes[0], HexTrame("010238000000e0dcf1bef119cf8a8d4af677f25d95fa38000000130000006d961f809b980d520173"
                              "0dcc1bf8e4034942af021ace8aaa49d002fd61a672f4"));
}

TEST(VclCommIp, AllerRetourChiffreEtCorpsDeDeconnexion) {
  TComposantEssai c;
  // The explicit length 4 is needed because the key starts with a zero byte: built from a plain C
  // string it would be empty. The test thus also shows that keys are handled as bytes, not as
  // text.
  c.envoi = c.reception = {2, std::string("\x00\x01\xFFK", 4)};
  c.pair = TComposantEssai::Pair();
  c.EnvoyerDeconnexion({7, 2}, MDA_AdresseIpBlacklistee, 59.0 / 86400);
  ASSERT_EQ(c.envoyes.size(), 1u);
  EXPECT_EQ(c.envoyes[0][1], 2);
  c.Recevoir(c.envoyes[0]);
  ASSERT_EQ(c.recus.size(), 1u);
  EXPECT_EQ(c.recus[0].code, CM_DECONNEXION);
  EXPECT_EQ(c.recus[0].adresse, (AdresseMessage{7, 2}));
  // The body is 16 bytes: the cause at offset 0 and the parameter as an 8-byte double at offset 8,
  // here 59 seconds as a fraction of a day.
  ASSERT_EQ(c.recus[0].corps.size(), 16u);
  EXPECT_EQ(c.recus[0].corps[0], MDA_AdresseIpBlacklistee);
  double parametre;
  std::memcpy(&parametre, c.recus[0].corps.data() + 8, 8);
  EXPECT_DOUBLE_EQ(parametre, 59.0 / 86400);
  EXPECT_EQ(c.Signaux(), 0u);
}

TEST(VclCommIp, TrameOctetParOctetDistribueeUneFois) {
  TComposantEssai c;
  c.pair = TComposantEssai::Pair();
  const auto f = TramePlate(CM_DEMANDER_IDENTIFICATION, {1, 2, 3}, {4, 2});
  // TCP may cut a frame anywhere, so every prefix must leave the queue waiting and only the last
  // byte may cause the dispatch.
  for (size_t i = 0; i < f.size(); ++i) {
    c.Recevoir({f[i]});
    EXPECT_EQ(c.recus.size(), i + 1 == f.size() ? 1u : 0u) << i;
  }
  EXPECT_EQ(c.recus[0].corps, (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(c.recus[0].adresse, (AdresseMessage{4, 2}));
  EXPECT_TRUE(c.file.EstVide());
}

TEST(VclCommIp, DeuxTramesUneLivraisonDansLOrdre) {
  TComposantEssai c;
  c.pair = TComposantEssai::Pair();
  auto f = TramePlate(CM_DEMANDER_IDENTIFICATION, {1});
  const auto g = TramePlate(CM_DEMANDER_IDENTIFICATION, {2});
  f.insert(f.end(), g.begin(), g.end());
  c.Recevoir(f);
  ASSERT_EQ(c.recus.size(), 2u);
  EXPECT_EQ(c.recus[0].corps[0], 1);
  EXPECT_EQ(c.recus[1].corps[0], 2);
  EXPECT_EQ(c.Signaux(), 0u);
}

TEST(VclCommIp, TramesMalformeesSignaleesUneFoisEtFileVidee) {
  struct Cas {
    const char* nom;
    std::vector<uint8_t> octets;
    bool fileVidee;
  };
  // The announced length 4 is right and 78 DA is a valid zlib header. The next byte, FF, selects
  // the reserved deflate block type 3, so it is inflation that fails.
  std::vector<uint8_t> zlibFaux = Tete(1, 1, 4);
  zlibFaux.insert(zlibFaux.end(), {0x78, 0xDA, 0xFF, 0xFF});
  auto corpsHorsZone = TramePlate(CM_DEMANDER_IDENTIFICATION, {1, 2});
  {
    // Header announcing more body than was inflated.
    std::vector<uint8_t> m(15 + 2, 0);
    m[0] = 1;
    EcrireUInt32LE(m.data() + 2, CM_DEMANDER_IDENTIFICATION);
    // Only this inner length is wrong: 50 bytes are announced while 2 follow the header. The
    // compressed stream and the frame length around it are correct.
    EcrireUInt32LE(m.data() + 11, 50);
    uLongf n = compressBound(m.size());
    std::vector<uint8_t> z(n);
    compress2(z.data(), &n, m.data(), m.size(), 9);
    corpsHorsZone = Tete(1, 1, uint32_t(n));
    corpsHorsZone.insert(corpsHorsZone.end(), z.begin(), z.begin() + n);
  }
  // The first seven cases fail at frame level, where the position of the next frame can no longer
  // be relied on, so the queue is emptied. The last five decode correctly and are refused
  // afterwards, so only that frame is consumed. The sizes sit just off the limits: 4107 and 4109
  // around the accepted 4108, and 18 below the 19-byte request head.
  const std::vector<Cas> cas = {
      {"version 2", Tete(2, 1, 0), true},
      {"mode 3", Tete(1, 3, 0), true},
      {"longueur 10 MiB + 1", Tete(1, 1, 10485761), true},
      {"longueur negative", Tete(1, 1, 0xFFFFFFFFu), true},
      {"longueur negative chiffree", Tete(1, 2, 0x80000000u), true},
      {"zlib errone", zlibFaux, true},
      {"corps hors de la zone decompressee", corpsHorsZone, true},
      {"code non enregistre", TramePlate(CM_REPONDRE_LOGIN, {0, 0}), false},
      {"corps 4107", TramePlate(CM_ENVOYER_STREAM, std::vector<uint8_t>(4107)), false},
      {"corps 4109", TramePlate(CM_ENVOYER_STREAM, std::vector<uint8_t>(4109)), false},
      {"requete trop courte", TramePlate(CM_ENVOYER_REQUETE, std::vector<uint8_t>(18)), false},
      {"code 0 avec corps", TramePlate(0, {1}), false},
  };
  // A new component for each case, so the signal count starts from 0.
  for (const Cas& k : cas) {
    TComposantEssai c;
    c.pair = TComposantEssai::Pair();
    auto octets = k.octets;
    // Trailing bytes of a next frame: emptied with the queue for malformed frames.
    octets.insert(octets.end(), {1, 1});
    c.Recevoir(octets);
    EXPECT_EQ(c.Signaux(), 1u) << k.nom;
    EXPECT_TRUE(c.recus.empty()) << k.nom;
    // The two added bytes look like the start of a valid frame. When they are kept, they leave the
    // loop waiting and cannot cause a second signal.
    EXPECT_EQ(c.file.EstVide(), k.fileVidee) << k.nom;
  }
}

TEST(VclCommIp, BornesDuRegistre) {
  TComposantEssai c;
  c.pair = TComposantEssai::Pair();
  // Sizes 4108, 0 and 500 are accepted and 501 is not, which gives three messages and one signal.
  c.Recevoir(TramePlate(CM_ENVOYER_STREAM, std::vector<uint8_t>(4108)));
  c.Recevoir(TramePlate(CM_DEMANDER_IDENTIFICATION, {}));
  c.Recevoir(TramePlate(CM_DEMANDER_IDENTIFICATION, std::vector<uint8_t>(500)));
  c.Recevoir(TramePlate(CM_DEMANDER_IDENTIFICATION, std::vector<uint8_t>(501)));
  EXPECT_EQ(c.recus.size(), 3u);
  EXPECT_EQ(c.Signaux(), 1u);
}

TEST(VclCommIp, LongueurMaximaleAcceptee) {
  // 10 MiB announced: accepted, waits for its data.
  TComposantEssai c;
  c.pair = TComposantEssai::Pair();
  c.Recevoir(Tete(1, 1, 10485760));
  EXPECT_EQ(c.Signaux(), 0u);
  // The 6 header bytes stay in the queue: a header is not consumed until its data has arrived.
  EXPECT_EQ(c.file.Disponible(), 6u);
}

TEST(VclCommIp, BombeDeDecompressionRefusee) {
  // 11 MiB of zeros compress to a few KiB: refused without inflating it all.
  std::vector<uint8_t> m(15 + 11 * 1024 * 1024, 0);
  m[0] = 1;
  EcrireUInt32LE(m.data() + 2, CM_ENVOYER_REQUETE);
  // The announced body length is true, so the refusal comes from the size alone. The compressed
  // length is far below the 10 MiB frame limit, so the limit must also hold on the inflated
  // output.
  EcrireUInt32LE(m.data() + 11, uint32_t(m.size() - 15));
  uLongf n = compressBound(m.size());
  std::vector<uint8_t> z(n);
  compress2(z.data(), &n, m.data(), m.size(), 9);
  auto f = Tete(1, 1, uint32_t(n));
  f.insert(f.end(), z.begin(), z.begin() + n);
  TComposantEssai c;
  c.pair = TComposantEssai::Pair();
  c.Recevoir(f);
  EXPECT_EQ(c.Signaux(), 1u);
  EXPECT_TRUE(c.recus.empty());
}

TEST(VclCommIp, TrameChiffreeSurConnexionPlateIgnoree) {
  TComposantEssai emetteur;
  emetteur.envoi = {2, "cle"};
  emetteur.EnvoyerMessage({1, 2}, CM_DEMANDER_IDENTIFICATION, "ab", 2);
  TComposantEssai c;
  c.pair = TComposantEssai::Pair();
  auto octets = emetteur.envoyes[0];
  // This plain frame behind the ciphered one shows that the dropped frame was consumed to its
  // exact end; otherwise it would be misread.
  const auto suivante = TramePlate(CM_DEMANDER_IDENTIFICATION, {9});
  octets.insert(octets.end(), suivante.begin(), suivante.end());
  c.Recevoir(octets);
  // Dropped silently; the loop goes on with the next frame.
  ASSERT_EQ(c.recus.size(), 1u);
  EXPECT_EQ(c.recus[0].corps[0], 9);
  EXPECT_EQ(c.Signaux(), 0u);
  // Under another key: dropped silently too.
  TComposantEssai d;
  d.pair = TComposantEssai::Pair();
  d.reception = {2, "autre"};
  d.Recevoir(emetteur.envoyes[0]);
  EXPECT_TRUE(d.recus.empty());
  EXPECT_EQ(d.Signaux(), 0u);
  // An ignored frame must still leave the queue, or it would block all later ones.
  EXPECT_TRUE(d.file.EstVide());
}

TEST(VclCommIp, TramePlateAccepteeSurConnexionChiffree) {
  TComposantEssai c;
  c.pair = TComposantEssai::Pair();
  c.reception = {2, "cle"};
  c.Recevoir(TramePlate(CM_DEMANDER_IDENTIFICATION, {5}));
  EXPECT_EQ(c.recus.size(), 1u);
}

TEST(VclCommIp, EnteteCode0VideSansEffet) {
  TComposantEssai c;
  c.pair = TComposantEssai::Pair();
  c.Recevoir(TramePlate(0, {}));
  EXPECT_TRUE(c.recus.empty());
  EXPECT_EQ(c.Signaux(), 0u);
  // An empty code 0 message must not even create an entry for the peer, which a zero score alone
  // would not show.
  EXPECT_EQ(c.liste.Adresses().size(), 0u);
}

TEST(VclCommIp, TraitementFauxArreteLaBoucle) {
  TComposantEssai c;
  c.pair = TComposantEssai::Pair();
  auto f = TramePlate(0x00990001, {});
  const auto g = TramePlate(CM_DEMANDER_IDENTIFICATION, {1});
  f.insert(f.end(), g.begin(), g.end());
  c.Recevoir(f);
  EXPECT_EQ(c.recus.size(), 1u);
  // Exactly the second frame remains: the first was consumed although its handler answered false.
  EXPECT_EQ(c.file.Disponible(), g.size());
  // Called again without new bytes, to show that the loop resumes from what was left in the queue.
  c.TraiterReception(c.file, c.pair, c.reception);
  EXPECT_EQ(c.recus.size(), 2u);
}

TEST(VclCommIp, DescriptionsHoteEtRequete) {
  TypeEnvoiHostServeur s;
  s.nomServeur = "Base";
  s.nomMachine = "poste";
  s.port = 49400;
  s.version = {8, 0, 1, 4};
  s.identProfil = 12;
  uint8_t octets[109];
  // Offsets add up as 51 bytes for the server name (length byte plus 50), 32 for the machine name,
  // 2 for the port at 83, 20 for the version at 85 and 4 for the profile at 105, 109 in all. The
  // version numbers start at 89, after its 4 zero bytes.
  s.Ecrire(octets);
  EXPECT_EQ(octets[0], 4);
  EXPECT_EQ(octets[51], 5);
  EXPECT_EQ(octets[83] | octets[84] << 8, 49400);
  EXPECT_EQ(LireUInt32LE(octets + 85), 0u);
  EXPECT_EQ(LireUInt32LE(octets + 89), 8u);
  EXPECT_EQ(LireUInt32LE(octets + 101), 4u);
  EXPECT_EQ(LireUInt32LE(octets + 105), 12u);
  octets[0] = 200;  // length byte beyond the field: clamped
  TypeEnvoiHostServeur lu;
  lu.Lire(octets);
  EXPECT_EQ(lu.nomServeur.Longueur(), 50u);
  EXPECT_EQ(lu.port, 49400);
  EXPECT_EQ(lu.version, s.version);

  const auto r = ConstruireRequeteServeur(0x80010000u, {5, 2}, 9, reinterpret_cast<const uint8_t*>("xy"), 2);
  // Two zero bytes, the request code, the connection, the mode, the value and the parameter size
  // make 2 + 4 + 4 + 1 + 4 + 4 = 19 bytes, then the parameters "xy".
  EXPECT_EQ(r, HexTrame("00000000018005000000020900000002000000" "7879"));
}

TEST(VclCommIp, OctetsApresLeCorpsIgnores) {
  // Inflated message longer than header + body: the body is taken, the rest ignored.
  std::vector<uint8_t> m(15 + 3 + 40, 0x55);
  m[0] = 1;
  // The vector is filled with 0x55 so that stray bytes are visible; header bytes must therefore
  // all be set, including this zero.
  m[1] = 0;
  EcrireUInt32LE(m.data() + 2, CM_DEMANDER_IDENTIFICATION);
  EcrireUInt32LE(m.data() + 6, 9);
  m[10] = 2;
  // Announces 3 of the 43 bytes that follow the header.
  EcrireUInt32LE(m.data() + 11, 3);
  uLongf n = compressBound(m.size());
  std::vector<uint8_t> z(n);
  compress2(z.data(), &n, m.data(), m.size(), 9);
  auto f = Tete(1, 1, uint32_t(n));
  f.insert(f.end(), z.begin(), z.begin() + n);
  TComposantEssai c;
  c.pair = TComposantEssai::Pair();
  c.Recevoir(f);
  ASSERT_EQ(c.recus.size(), 1u);
  EXPECT_EQ(c.recus[0].corps, (std::vector<uint8_t>{0x55, 0x55, 0x55}));
  EXPECT_EQ(c.Signaux(), 0u);
  // A header cut short, or a stream cut inside the body: malformed.
  for (size_t garde : {size_t(10), size_t(16)}) {
    uLongf k = compressBound(garde);
    std::vector<uint8_t> y(k);
    compress2(y.data(), &k, m.data(), garde, 9);
    auto g = Tete(1, 1, uint32_t(k));
    g.insert(g.end(), y.begin(), y.begin() + k);
    TComposantEssai d;
    d.pair = TComposantEssai::Pair();
    d.Recevoir(g);
    EXPECT_TRUE(d.recus.empty()) << garde;
    EXPECT_EQ(d.Signaux(), 1u) << garde;
  }
}

TEST(VclCommIp, CorpsDeToutesTaillesAllerRetour) {
  // Bodies on both sides of the decoder's first pass (sized from the compressed
  // input): small, exactly around it, far beyond it (zeros compress 1000:1), and
  // random bytes zlib cannot shrink; each comes back whole, with its trailing bytes
  // after the body still ignored.
  std::vector<std::vector<uint8_t>> corps = {{}, {7}, std::vector<uint8_t>(241, 'a'), std::vector<uint8_t>(300, 'b'),
                                             std::vector<uint8_t>(70000, 0), std::vector<uint8_t>(1 << 20, 0)};
  std::vector<uint8_t> aleatoire(65536);
  uint32_t x = 12345;
  // A generator with a fixed seed gives the same bytes on every run, so a failure can be
  // reproduced. Bits 16 to 23 are taken because the low bits of such a generator repeat quickly.
  for (auto& o : aleatoire) o = static_cast<uint8_t>((x = x * 1103515245u + 12345u) >> 16);
  corps.push_back(aleatoire);
  // One codec serves all sizes in turn, so working state left by a large body would show up in the
  // next frame.
  TCodecPaquets codec;
  for (const auto& b : corps) {
    for (size_t apres : {size_t(0), size_t(5000)}) {
      std::vector<uint8_t> m(15, 0);
      m[0] = 1;
      EcrireUInt32LE(m.data() + 2, CM_ENVOYER_STREAM);
      EcrireUInt32LE(m.data() + 6, 42);
      m[10] = 1;
      EcrireUInt32LE(m.data() + 11, uint32_t(b.size()));
      m.insert(m.end(), b.begin(), b.end());
      m.insert(m.end(), apres, 0x33);
      std::vector<uint8_t> trame(6);
      // The last argument is the offset of the compressed data, leaving the 6 header bytes free.
      // They are filled afterwards, once the compressed size is known.
      ASSERT_TRUE(codec.Compresser(m.data(), uint32_t(m.size()), trame, 6));
      trame[0] = 1;
      trame[1] = 1;
      EcrireUInt32LE(trame.data() + 2, uint32_t(trame.size() - 6));
      TBufferDynamique file;
      file.Ajouter(trame.data(), uint32_t(trame.size()));
      TMessageLu lu;
      ASSERT_EQ(codec.LireTrame(file, {}, lu), TypeResultatLecture::Message) << b.size() << " " << lu.erreur;
      EXPECT_EQ(lu.code, CM_ENVOYER_STREAM);
      EXPECT_EQ(lu.adresse.identConnexion, 42);
      EXPECT_EQ(lu.adresse.mode, 1);
      EXPECT_TRUE(lu.corps == b) << b.size() << " + " << apres;
    }
  }
}

TEST(VclCommIp, EntetesSeulesRepeteesMemesOctets) {
  // Header-only messages sent again and again (more kinds than are kept, with
  // bodies in between) give the bytes a fresh codec gives, and decode to themselves.
  struct TCas {
    uint32_t code;
    AdresseMessage adresse;
    uint8_t genre;
  };
  // The entries differ by single fields: the second from the first by code, the third by
  // connection, the last by genre, and the fourth from the second by mode. A frame reused without
  // comparing one of these fields would fail the byte comparison.
  const std::vector<TCas> cas = {{CM_DEBUT_REQUETE, {0, 1}, 0},
                                 {CM_FIN_REQUETE, {0, 1}, 0},
                                 {CM_DEBUT_REQUETE, {7, 1}, 0},
                                 {CM_FIN_REQUETE, {0, 2}, 0},
                                 {0, {0, 0}, 0},
                                 {CM_DEBUT_REQUETE, {0, 1}, 2}};
  TCodecPaquets codec;
  const uint8_t corps[3] = {1, 2, 3};
  for (int tour = 0; tour < 3; ++tour)
    for (const TCas& c : cas) {
      std::vector<uint8_t> trame, attendue, autre;
      ASSERT_TRUE(codec.ConstruireMessage(c.code, c.adresse, nullptr, 0, c.genre, trame));
      // A new codec has nothing to reuse, so its frame is the reference.
      TCodecPaquets neuf;
      ASSERT_TRUE(neuf.ConstruireMessage(c.code, c.adresse, nullptr, 0, c.genre, attendue));
      EXPECT_EQ(trame, attendue) << c.code << " " << tour;
      TBufferDynamique file;
      file.Ajouter(trame.data(), uint32_t(trame.size()));
      TMessageLu lu;
      ASSERT_EQ(neuf.LireTrame(file, {}, lu), TypeResultatLecture::Message);
      EXPECT_EQ(lu.code, c.code);
      EXPECT_EQ(lu.adresse.identConnexion, c.adresse.identConnexion);
      EXPECT_EQ(lu.adresse.mode, c.adresse.mode);
      EXPECT_TRUE(lu.corps.empty());
      // Builds a message with a body between the header-only ones, so the next frame cannot rely
      // on what the previous call left behind.
      ASSERT_TRUE(codec.ConstruireMessage(c.code, c.adresse, corps, 3, c.genre, autre));
    }
}

TEST(VclCommIp, ConnexionsEntrelaceesChacuneSousSaCle) {
  // One codec reads the frames of several connections in turn, each under its own key, as a server
  // end does: each connection keeps its cipher keyed, and a key that changes is taken at once.
  TCodecPaquets codec;
  // Builds and ciphers a frame under a descriptor created for this call, so the sender never
  // benefits from an already keyed cipher. The result is a copy, independent of the pointer the
  // codec handed out.
  auto Trame = [&](const std::string& aCle, uint8_t aOctet) {
    std::vector<uint8_t> paquet;
    const uint8_t corps[2] = {aOctet, aOctet};
    EXPECT_TRUE(codec.ConstruireMessage(CM_ENVOYER_REQUETE, {5, 2}, corps, 2, 0, paquet));
    const uint8_t* envoye;
    uint32_t taille;
    TypeChiffrementConnexion envoi{2, aCle};
    EXPECT_TRUE(codec.ChiffrerPaquet(paquet.data(), uint32_t(paquet.size()), envoye, taille, envoi));
    return std::vector<uint8_t>(envoye, envoye + taille);
  };
  // Each frame gets its own queue, while the receive descriptor is passed by reference and keeps
  // its state from one read to the next.
  auto Lire = [&](const std::vector<uint8_t>& aTrame, const TypeChiffrementConnexion& aReception, TMessageLu& aLu) {
    TBufferDynamique file;
    file.Ajouter(aTrame.data(), uint32_t(aTrame.size()));
    return codec.LireTrame(file, aReception, aLu);
  };
  TypeChiffrementConnexion a{2, "cle de A"}, b{2, "cle de B"};
  // The order A, B, B, A covers both a change of key and a repeated key, and each new round starts
  // with A again.
  for (int tour = 0; tour < 3; ++tour)
    for (auto* r : {&a, &b, &b, &a}) {
      TMessageLu lu;
      const uint8_t octet = uint8_t(r == &a ? 'a' + tour : 'B' + tour);
      ASSERT_EQ(Lire(Trame(r->cle, octet), *r, lu), TypeResultatLecture::Message) << r->cle << " " << tour;
      EXPECT_EQ(lu.corps, std::vector<uint8_t>(2, octet));
    }
  // A's key changes: a frame under its old key fails its digest, one under the new key reads.
  TMessageLu lu;
  a.cle = "nouvelle cle de A";
  // The result is Ignore, not an error: a frame under another key is dropped without being treated
  // as malformed.
  EXPECT_EQ(Lire(Trame("cle de A", 1), a, lu), TypeResultatLecture::Ignore);
  EXPECT_EQ(Lire(Trame("nouvelle cle de A", 2), a, lu), TypeResultatLecture::Message);
  EXPECT_EQ(Lire(Trame("cle de B", 3), b, lu), TypeResultatLecture::Message);
  // A descriptor copied to another connection under another key: each reads its own frames.
  TypeChiffrementConnexion c = b;
  c.cle = "cle de C";
  EXPECT_EQ(Lire(Trame("cle de C", 4), c, lu), TypeResultatLecture::Message);
  EXPECT_EQ(Lire(Trame("cle de B", 5), b, lu), TypeResultatLecture::Message);
  EXPECT_EQ(Lire(Trame("cle de B", 6), c, lu), TypeResultatLecture::Ignore);
}
