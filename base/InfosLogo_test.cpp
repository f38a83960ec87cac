/*
 * Drives the heading and the logo through pushed orders, the stream writer and the local setter,
 * on a link that counts as connected. It shows that pushed orders are stored here without sending
 * anything, while the setter with aLocal false sends instead.
 */
#include "base/InfosLogo.h"

#include <gtest/gtest.h>

#include "base/RegistreTables.h"
#include "link/CodeTraitement.h"
#include "tables/testsupport/CaptureLien.h"

TEST(InfosLogo, PushedOrdersApplyHereEvenWhenConnected)
{
  TCaptureLien lien(true);
  std::vector<uint8_t> lInfos(624);
  for (size_t i = 0; i < lInfos.size(); ++i) lInfos[i] = static_cast<uint8_t>(i);
  EXPECT_FALSE(ExecuterOrdreInfosLogo(CM_MODIFIER_INFOSLOGO, lInfos.data(), 623));
  // 623 % 256 is 111, the value the last byte would have had if the short order had been copied.
  EXPECT_NE(Parametres().InfosLogo[623], 623 % 256);
  EXPECT_TRUE(ExecuterOrdreInfosLogo(CM_MODIFIER_INFOSLOGO, lInfos.data(), 624));
  EXPECT_EQ(std::vector<uint8_t>(Parametres().InfosLogo.begin(), Parametres().InfosLogo.end()), lInfos);

  // 62 bytes, well above the 14 that a picture needs.
  const std::string lBmp = std::string("BM") + std::string(60, '\x07');
  EXPECT_TRUE(ExecuterOrdreInfosLogo(CM_CHANGER_BITMAP_LOGO, lBmp.data(), static_cast<uint32_t>(lBmp.size())));
  EXPECT_EQ(ImageLogo().size(), lBmp.size());
  // 19 bytes, long enough, so it is the missing "BM" that gets it refused.
  EXPECT_FALSE(ExecuterOrdreInfosLogo(CM_CHANGER_BITMAP_LOGO, "GIF89a-not-a-bitmap", 19));
  EXPECT_EQ(ImageLogo().size(), lBmp.size());  // not a bitmap: kept
  EXPECT_FALSE(ExecuterOrdreInfosLogo(0x80030002, lInfos.data(), 624));
  EXPECT_TRUE(lien.Requetes.empty());

  TMemoryStream f;
  EcrireLogo(f);
  // 0x3e is 62; the explicit length 4 keeps the zero bytes in the string.
  EXPECT_EQ(f.Texte(), std::string("\x3e\0\0\0", 4) + lBmp);
  ModeFichierProfesseur = true;
  TMemoryStream g;
  EcrireLogo(g);
  // The mode is global, so it is put back before the checks that follow.
  ModeFichierProfesseur = false;
  EXPECT_EQ(g.Texte(), std::string(4, '\0'));

  // The local setter of a connected client sends the order instead.
  EXPECT_TRUE(ModifierInfosLogo(lInfos.data(), false));
  ASSERT_EQ(lien.Requetes.size(), 1u);
  EXPECT_EQ(lien.Requetes[0].Code, CM_MODIFIER_INFOSLOGO);
  EXPECT_EQ(lien.Requetes[0].Donnees.size(), 624u);
  // The logo outlives the test, as it belongs to the process.
  EffacerLogo();
}
