// Exception family of the runtime layer. Messages are Windows-1252 text
// (write accented letters in literals as \xNN escapes, or convert with
// Utf8VersCp1252 from platform/Cp1252.h).
#pragma once

#include <exception>
#include <string>
#include <utility>

// Roots the runtime's errors in std::exception, so one handler for Exception catches the whole
// family. The macro below derives the other classes, each passing its text up the parent chain to
// Message, which what() returns. As the classes nest, a handler for a derived one must stand
// before its parent's.
class Exception : public std::exception {
public:
  explicit Exception(std::string aMessage = {}) : Message(std::move(aMessage)) {}
  ~Exception() override = default;
  // The pointer is into Message, so it lasts only until that string changes or the exception is
  // destroyed.
  const char* what() const noexcept override { return Message.c_str(); }
  // Name of the class, as traces and message boxes show it.
  virtual const char* ClassName() const noexcept { return "Exception"; }

  std::string Message;
};

// #Nom turns the class name into the text ClassName returns. The default message serves only when
// no argument is given; an empty string passed in stays empty. Parent must already be defined.
#define VESTRAL_EXCEPTION(Nom, Parent, MessageParDefaut)                      \
  class Nom : public Parent {                                                \
  public:                                                                    \
    explicit Nom(std::string aMessage = MessageParDefaut)                    \
        : Parent(std::move(aMessage)) {}                                     \
    const char* ClassName() const noexcept override { return #Nom; }         \
  };

// The literal is split because a \x escape swallows every hexadecimal digit after it: unsplit, the
// final "e" would join \xE9 as \xE9e.
VESTRAL_EXCEPTION(EAbort, Exception, "Op\xE9ration annul\xE9" "e")
VESTRAL_EXCEPTION(EConvertError, Exception, "Erreur de conversion")
VESTRAL_EXCEPTION(EInvalidCast, Exception, "Transtypage incorrect")
VESTRAL_EXCEPTION(EAbstractError, Exception, "Erreur abstraite")
VESTRAL_EXCEPTION(EListError, Exception, "Indice de liste hors limites")
VESTRAL_EXCEPTION(EOutOfMemory, Exception, "M\xE9moire insuffisante")
VESTRAL_EXCEPTION(EInvalidOperation, Exception, "Op\xE9ration incorrecte")
VESTRAL_EXCEPTION(EInOutError, Exception, "Erreur d\'entr\xE9" "e/sortie")
VESTRAL_EXCEPTION(EStreamError, Exception, "Erreur de flux")
VESTRAL_EXCEPTION(EFilerError, EStreamError, "Erreur de flux")
VESTRAL_EXCEPTION(EReadError, EFilerError, "Erreur de lecture du flux")
VESTRAL_EXCEPTION(EWriteError, EFilerError, "Erreur d\'\xE9" "criture dans le flux")
VESTRAL_EXCEPTION(EFileStreamError, EStreamError, "Erreur de fichier")
VESTRAL_EXCEPTION(EFOpenError, EFileStreamError, "Impossible d'ouvrir le fichier")
VESTRAL_EXCEPTION(EFCreateError, EFileStreamError, "Impossible de cr\xE9" "er le fichier")
