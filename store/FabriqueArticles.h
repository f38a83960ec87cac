// Article factories: make and cache the article objects of a table; every
// object handed out lives until the next collection pass (Collecter).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Classes.h"
#include "store/ArrayOfArticle.h"
#include "store/TypesArticle.h"

class TFabriqueArticles : public TObject {
  VESTRAL_CLASSE(TFabriqueArticles)
 public:
  explicit TFabriqueArticles(TCustomTable* aTable);
  ~TFabriqueArticles() override;

  TCustomTable* Table = nullptr;
  TArrayOfArticle Articles{32, true};  // objects in use; a table factory keeps row r at slot r
  TArrayOfArticle Reserve{32, true};   // released objects kept for reuse

  virtual void Collecter();
  virtual TArticle* CreerArticle(int32_t aLigne);
  TArticle* Article(int32_t aLigne);
  void Liberer(int32_t aLigne);
};

// Factory of transient articles: Articles and Reserve hold objects by Handle.
class TFabriqueTransitoires : public TFabriqueArticles {
  VESTRAL_CLASSE(TFabriqueTransitoires)
 public:
  explicit TFabriqueTransitoires(TCustomTable* aTable);
  TArticle* CreerArticle(int32_t aLigne) override;
  TArticle* ObtenirArticle(TCustomTable* aTable, int32_t aLigne1);
  void RendreArticle(TArticle* aArticle);
};

// Collection pass of every live factory and transient table (the application
// calls it at each of its collection passes; tests call it directly).
void CollecterNoyauArticles();
