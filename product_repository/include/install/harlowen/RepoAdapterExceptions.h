#pragma once

#include "install/harlowen/HarlowenExport.h"
#include "install/tambrel/InstallerException.h"

namespace install::harlowen {

// Each class takes the base's constructors: (code, title, detail, context) and (message). Its destructor is
// defined in the library, so that the library holds and exports the class's virtual table and type information.

// A failure of one of the online adapter's stages, with the installer's code, title, detail and context.
class HARLOWEN_EXPORT RepoAdapterException : public install::tambrel::InstallerException {
public:
    using InstallerException::InstallerException;
    ~RepoAdapterException() override;
};

// The web-service call.
class HARLOWEN_EXPORT RepoAdapterWebServiceException : public RepoAdapterException {
public:
    using RepoAdapterException::RepoAdapterException;
    ~RepoAdapterWebServiceException() override;
};

// The download of the product metadata archive.
class HARLOWEN_EXPORT RepoAdapterBrandethDownloadException : public RepoAdapterException {
public:
    using RepoAdapterException::RepoAdapterException;
    ~RepoAdapterBrandethDownloadException() override;
};

// The extraction of the product metadata archive.
class HARLOWEN_EXPORT RepoAdapterBrandethExtractException : public RepoAdapterException {
public:
    using RepoAdapterException::RepoAdapterException;
    ~RepoAdapterBrandethExtractException() override;
};

}  // namespace install::harlowen
