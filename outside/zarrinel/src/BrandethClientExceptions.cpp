/*
 * Defines the service exception's constructor, which keeps the service's own error message apart
 * from the full what() text.
 */
#include "install/zarrinel/BrandethClientExceptions.h"

namespace install::zarrinel {

BrandethClientServiceExcpetion::BrandethClientServiceExcpetion(const std::string& what,
                                                               std::string errorMessage)
    : BrandethClientException(what), errorMessage_(std::move(errorMessage)) {}

}  // namespace install::zarrinel
