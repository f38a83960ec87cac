// A text with its code page whose conversions go through HTML entities:
// entities in the text become characters on the way to Unicode (those of
// codes 0 to 127 stay entities, so markup such as "&lt;" survives), and
// characters a code page cannot hold become entities on the way back
// ("€" to ISO-8859-1 gives "&euro;").
#pragma once

#include "core/ChaineUnicode.h"
#include "core/EntiteHtml.h"

class TFragmentHtml : public TChaineUnicode {
public:
  // aEntites: the entity table, the default one when null (not owned).
  explicit TFragmentHtml(TEntitesHtml* aEntites = nullptr) : mEntites(aEntites) {}

  std::u16string VersUnicode(std::string_view aTexte, std::int32_t aPageDeCode) override;
  std::string DepuisUnicode(std::u16string_view aTexte, std::int32_t aPageDeCode) override;
  std::string VersUTF8(std::string_view aTexte, std::int32_t aPageDeCode) override;
  std::string DepuisUTF8(std::string_view aTexte, std::int32_t aPageDeCode) override;

  TEntitesHtml* Entites() const { return mEntites ? mEntites : EntitesHtmlParDefaut(); }

private:
  TEntitesHtml* mEntites;
};
