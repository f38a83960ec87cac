/*
 * Checks address parsing, the output forms of an end point and the round trip of a serialised
 * login. The serialisation tests write to a memory stream through a binary formatter. They then
 * inspect the raw bytes or rewind and read back through the same formatter.
 */
#include "link/KOIPEndPoint.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include "core/Erreur.h"
#include "link/MotDePasse.h"
#include "platform/Streams.h"

TEST(IPAddress, ParseEtTryParse) {
  auto a = TIPAddress::Parse(" 192.168. 1.10 ");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->ToString(), "192.168.1.10");
  EXPECT_EQ(a->Famille(), 2);
  auto b = TIPAddress::Parse("255.255.255.255");
  ASSERT_TRUE(b);
  EXPECT_EQ(b->Adresse(), 0xFFFFFFFFu);
  EXPECT_EQ(TIPAddress::Parse("serveur"), nullptr);
  EXPECT_EQ(TIPAddress::TryParse("10.0.0.1"), nullptr);
  TErreur* e = TIPAddress::TryParse("serveur");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->Message, "la cha\xEEne serveur n'est pas une adresse valide");  // Windows-1252
  delete e;
  EXPECT_EQ(TIPAddress::Loopback()->ToString(), "127.0.0.1");
  EXPECT_EQ(TIPAddress::Any()->ToString(), "0.0.0.0");
}

TEST(IPEndPoint, TexteSockAddrEtOctets) {
  // The end point keeps its own copy of the address; the object Parse returned is freed when this
  // statement ends.
  TIPEndPoint p(*TIPAddress::Parse("10.0.0.1"), 49300);
  EXPECT_EQ(p.ToString(), "10.0.0.1:49300");
  sockaddr_in s;
  p.VersSockAddr(s);
  EXPECT_EQ(s.sin_family, AF_INET);
  EXPECT_EQ(ntohs(s.sin_port), 49300);
  EXPECT_EQ(ntohl(s.sin_addr.s_addr), 0x0A000001u);

  TMemoryStream flux;
  TBinaryFormatter f(&flux);
  p.Ecrire(&f, nullptr);
  const std::string nom = "TIPEndPoint";
  // 4 bytes precede the 11-character class name, and 4 address bytes and 2 port bytes follow it:
  // 21 in all.
  ASSERT_EQ(flux.Size(), int64_t(4 + nom.size() + 6));
  const uint8_t* o = flux.Memory();
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(o + 4), nom.size()), nom);
  EXPECT_EQ(std::vector<uint8_t>(o + 4 + nom.size(), o + flux.Size()),
            (std::vector<uint8_t>{0x0A, 0x00, 0x00, 0x01, 0xC0, 0x94}));
}

TEST(Codage, SerialisationAllerRetour) {
  TMemoryStream flux;
  TBinaryFormatter f(&flux);
  TLogin l("utilisateur");
  l.Ecrire(&f, nullptr);
  // Writing and reading share the stream's position, so it returns to the start before Lire.
  flux.SetPosition(0);
  TLogin lu;
  lu.Lire(&f, nullptr);
  EXPECT_EQ(lu.GetCode(), l.GetCode());
  EXPECT_EQ(lu.GetTexte(), "utilisateur");
  // A length beyond the stream reads what is there, nothing more.
  TMemoryStream court;
  TBinaryFormatter g(&court);
  g.EcrireChaine("TLogin");
  // Announces 1000000 bytes though 6 follow, so the code read back must be those 6.
  g.EcrireEntier(1000000);
  g.EcrireOctets("abcdef", 6);
  court.SetPosition(0);
  TLogin tronque;
  tronque.Lire(&g, nullptr);
  EXPECT_EQ(tronque.GetCode(), "abcdef");
}
