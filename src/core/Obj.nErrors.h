#pragma once
// The error types raised by core operations. Each carries a readable message
// that names the offending input; callers catch the family they expect.

#include <QString>
#include <stdexcept>

class EZelboError : public std::runtime_error {
public:
  explicit EZelboError(const QString &AMessage) : std::runtime_error(AMessage.toStdString()), FMessage(AMessage) {}
  const QString &Message() const noexcept { return FMessage; }

private:
  QString FMessage;
};

// Text that cannot be read as the requested value (number, colour, date...).
class EConvertError : public EZelboError {
public:
  using EZelboError::EZelboError;
};

// An argument the operation refuses, e.g. a character not allowed in paths.
class EArgumentError : public EZelboError {
public:
  using EZelboError::EZelboError;
};

// A file-system operation failed; the message holds the system's reason.
class EInOutError : public EZelboError {
public:
  using EZelboError::EZelboError;
};

// A list index outside the list.
class EListError : public EZelboError {
public:
  using EZelboError::EZelboError;
};

// A stream ended before a block it announced was complete.
class EReadError : public EZelboError {
public:
  using EZelboError::EZelboError;
};
