// Tree node carrying a message.
#pragma once

#include <string>

#include "core/CustomArbre.h"

class TCustomReponse : public TCustomArbre {
  VESTRAL_CLASSE(TCustomReponse)
public:
  explicit TCustomReponse(std::string aMessage = std::string()) : Message(std::move(aMessage)) {}
  ~TCustomReponse() override;
  // Virtual constructor: a node of the same class carrying the message.
  virtual TCustomReponse* CreerMemeClasse(const std::string& aMessage) const;
  // "Message = <text>" one level under the class name.
  std::string TracerProprietes(TCustomTraceur* aTraceur) override;

  std::string Message;
};
