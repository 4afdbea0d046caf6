#pragma once

#include <corvane_core/text/String.h>

namespace Corvane
{

/** The identity card of an application built on the framework: id, version number with its derived
    version texts, parameter count, names, vendor data, product identifier and a one-line product
    descriptor.

    A plain value holder; its only logic derives the version texts, the product identifier and the
    product descriptor whenever the fields they depend on change, and parses a dotted version text.
    A descriptor is built once at start and outlives everything that points to it.
*/
class ApplicationDescriptor
{
public:
    /** twoDigitVersionFields false selects the four-digit scheme (2020 is 2.0.2.0); true the scheme with
        two-digit fields (10203 is 1.2.3). */
    explicit ApplicationDescriptor (bool twoDigitVersionFields);
    virtual ~ApplicationDescriptor();

    ApplicationDescriptor (const ApplicationDescriptor&) = default;
    ApplicationDescriptor& operator= (const ApplicationDescriptor&) = default;

    /** Equal ids and exactly equal names; nothing else is compared. */
    virtual bool operator== (const ApplicationDescriptor& other) const;
    bool operator!= (const ApplicationDescriptor& other) const { return ! operator== (other); }

    virtual int getId() const { return id; }
    virtual int getVersion() const { return version; }
    virtual int getNumParameters() const { return numParameters; }
    virtual const String& getName() const { return name; }
    /** The internal name, or the name when the internal name is null or empty. */
    virtual const String& getInternalName() const;
    virtual const String& getDescription() const { return description; }
    virtual const String& getVendor() const { return vendor; }
    virtual const String& getSite() const { return site; }
    virtual const String& getEmail() const { return email; }
    virtual const String& getProductIdentifier() const { return productIdentifier; }
    virtual const String& getFullProductDescriptor() const { return fullProductDescriptor; }
    /** The three-part version text, or the four-part one when fourParts is true. */
    virtual const String& getVersionAsString (bool fourParts) const;
    virtual const String& getInformations() const { return informations; }
    virtual const String& getInternalId() const { return internalId; }
    virtual const String& getInternalVersion() const { return internalVersion; }

    const String& getArchitecture() const { return architecture; }

    virtual void setId (int newId);
    virtual void setVersion (int newVersion);
    virtual void setNumParameters (int count);
    virtual void setName (const String& newName);
    virtual void setInternalName (const String& newName);
    virtual void setDescription (const String& text);
    virtual void setVendor (const String& newVendor);
    virtual void setSite (const String& newSite);
    virtual void setEmail (const String& newEmail);
    virtual void setInformations (const String& text);
    virtual void setInternalId (const String& text);
    virtual void setInternalVersion (const String& text);
    /** Parses a dotted version text ("2.0.2") into the version number and sets it. */
    virtual void setVersionFromString (const String& text);

    /** The version number a dotted text stands for under the given scheme. */
    static int parseVersion (const String& text, bool twoDigitVersionFields);

protected:
    void updateVersionAsString();
    void updateProductIdentifier();
    void updateFullProductDescriptor();

private:
    int id = 0;
    int version = 100;
    int numParameters = 0;
    String name;
    String internalName;
    String description;
    String vendor;
    String site;
    String email;
    String productIdentifier;
    String versionAsString;
    String versionAsStringFourParts;
    String fullProductDescriptor;
    String informations;
    String architecture;
    String internalId;
    String internalVersion;
    bool twoDigitVersionFields;
};

} // namespace Corvane
