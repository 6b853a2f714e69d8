/*
 * Out-of-line, defaulted destructors of the four adapter exception classes; without one, the
 * destructor declared in the header would have no definition at link time.
 */
#include "install/harlowen/RepoAdapterExceptions.h"

namespace install::harlowen {

RepoAdapterException::~RepoAdapterException() = default;
RepoAdapterWebServiceException::~RepoAdapterWebServiceException() = default;
RepoAdapterBrandethDownloadException::~RepoAdapterBrandethDownloadException() = default;
RepoAdapterBrandethExtractException::~RepoAdapterBrandethExtractException() = default;

}  // namespace install::harlowen
