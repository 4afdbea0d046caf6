/*
 * Holds an application's identity and keeps the texts derived from it in step. Plain setters only
 * store. The setters for the name, vendor and version also rebuild the product identifier, the
 * version texts or the product descriptor that use the changed field. A dotted version text is
 * packed into one decimal number under one of two schemes, chosen at construction, and the same
 * scheme unpacks that number for display. Nothing here locks, so changes must not overlap with
 * reads from other threads.
 */
#include <corvane_audio/application/ApplicationDescriptor.h>

#include <corvane_core/text/StringTokenizer.h>

#include <string>

// The framework maker's details are build settings.
#ifndef CORVANE_FRAMEWORK_VENDOR
#define CORVANE_FRAMEWORK_VENDOR "Corvane"
#endif
#ifndef CORVANE_FRAMEWORK_SITE
#define CORVANE_FRAMEWORK_SITE "https://www.corvane.example"
#endif
#ifndef CORVANE_FRAMEWORK_EMAIL
#define CORVANE_FRAMEWORK_EMAIL "contact@corvane.example"
#endif

namespace Corvane
{

namespace
{
// Decided by the compiler's target macros, so it names the architecture the binary was built for,
// which under emulation differs from the machine's.
const char* buildArchitecture()
{
#if defined(__x86_64__) || defined(_M_X64)
    return "x86_64";
#elif defined(__aarch64__) || defined(_M_ARM64)
    return "arm64";
#elif defined(__i386__) || defined(_M_IX86)
    return "i386";
#else
    return "unknown";
#endif
}

String decimal (int value)
{
    return String (std::to_string (value));
}
} // namespace

// The literals agree with the initial version number 100, which unpacks to 0.1.0 under both
// schemes. The product descriptor has no architecture suffix until setName or setVersion first
// rebuilds it.
ApplicationDescriptor::ApplicationDescriptor (bool twoDigitFields)
    : name ("My Application")
    , internalName ("")
    , description ("My Application Description")
    , vendor (CORVANE_FRAMEWORK_VENDOR)
    , site (CORVANE_FRAMEWORK_SITE)
    , email (CORVANE_FRAMEWORK_EMAIL)
    , versionAsString ("0.1.0")
    , versionAsStringFourParts ("0.1.0.0")
    , fullProductDescriptor ("My Application v0.1.0")
    , informations ("")
    , architecture (buildArchitecture())
    , internalId ("0")
    , internalVersion ("0.0.0")
    , twoDigitVersionFields (twoDigitFields)
{
    // The version texts and the product descriptor start as literals; only the identifier is derived.
    updateProductIdentifier();
}

ApplicationDescriptor::~ApplicationDescriptor() = default;

bool ApplicationDescriptor::operator== (const ApplicationDescriptor& other) const
{
    // Goes through the virtual getters, so a subclass that overrides them also changes what counts
    // as equal.
    return getId() == other.getId() && getName().equals (other.getName());
}

const String& ApplicationDescriptor::getInternalName() const
{
    // While no internal name is set, the result refers to the name itself and so follows later
    // setName calls.
    return internalName.isNullOrEmpty() ? name : internalName;
}

const String& ApplicationDescriptor::getVersionAsString (bool fourParts) const
{
    return fourParts ? versionAsStringFourParts : versionAsString;
}

void ApplicationDescriptor::setId (int newId)
{
    id = newId;
}

void ApplicationDescriptor::setVersion (int newVersion)
{
    version = newVersion;
    // The version text must be rebuilt before the product descriptor, which embeds it; the other
    // way round the descriptor would show the previous version.
    updateVersionAsString();
    updateFullProductDescriptor();
}

void ApplicationDescriptor::setNumParameters (int count)
{
    numParameters = count;
}

void ApplicationDescriptor::setName (const String& newName)
{
    name = newName;
    updateProductIdentifier();
    updateFullProductDescriptor();
}

void ApplicationDescriptor::setInternalName (const String& newName)
{
    internalName = newName;
}

void ApplicationDescriptor::setDescription (const String& text)
{
    description = text;
}

void ApplicationDescriptor::setVendor (const String& newVendor)
{
    vendor = newVendor;
    // The vendor appears in the identifier but not in the product descriptor, so only the
    // identifier is rebuilt.
    updateProductIdentifier();
}

void ApplicationDescriptor::setSite (const String& newSite)
{
    site = newSite;
}

void ApplicationDescriptor::setEmail (const String& newEmail)
{
    email = newEmail;
}

void ApplicationDescriptor::setInformations (const String& text)
{
    informations = text;
}

void ApplicationDescriptor::setInternalId (const String& text)
{
    internalId = text;
}

void ApplicationDescriptor::setInternalVersion (const String& text)
{
    internalVersion = text;
}

void ApplicationDescriptor::setVersionFromString (const String& text)
{
    // Parsing with the descriptor's own scheme matters: "2.0.2" gives 2020 with one-digit fields
    // but 20002 with two-digit ones, and only the matching scheme turns it back into "2.0.2".
    setVersion (parseVersion (text, twoDigitVersionFields));
}

int ApplicationDescriptor::parseVersion (const String& text, bool twoDigitFields)
{
    // No range check: a component of 10 or more carries into the next digit, as the stored numbers do.
    unsigned int sum = 0;
    if (text.isNull())
        return 0;

    StringTokenizer tokens (text, '.', false);
    for (int k = 0; tokens.hasMoreTokens(); ++k)
    {
        // Missing parts add nothing, so "2" and "2.0.0" give the same number. With two-digit
        // fields each part from the third on weighs 1, so the ".0" that ends the four-part text
        // leaves the sum unchanged.
        const auto value = static_cast<unsigned int> (tokens.nextToken().toInteger());
        unsigned int weight;
        if (twoDigitFields)
            weight = k == 0 ? 10000u : (k == 1 ? 100u : 1u);
        else
            weight = k == 0 ? 1000u : (k == 1 ? 100u : (k == 2 ? 10u : (k == 3 ? 1u : 0u)));
        sum += value * weight; // wraps instead of overflowing on absurd texts
    }
    return static_cast<int> (sum);
}

void ApplicationDescriptor::updateVersionAsString()
{
    const int v = version;
    if (twoDigitVersionFields)
    {
        // For example, 10203 splits into 1, 2 and 3. The first part takes whatever exceeds four
        // digits and has no upper limit of its own.
        versionAsString = decimal (v / 10000) + "." + decimal ((v % 10000) / 100) + "." + decimal (v % 100);
        versionAsStringFourParts = versionAsString + ".0";
    }
    else
    {
        versionAsString = decimal (v / 1000) + "." + decimal ((v % 1000) / 100) + "." + decimal ((v % 100) / 10);
        versionAsStringFourParts = versionAsString + "." + decimal (v % 10);
    }
}

void ApplicationDescriptor::updateProductIdentifier()
{
    // Spaces go from vendor and name alike: "Corvane" and "Fuzz Product" give
    // "com.corvane.fuzzproduct". Other punctuation is kept.
    productIdentifier = (String ("com.") + vendor + "." + name).replaceAll (" ", "").toLowerCase();
}

void ApplicationDescriptor::updateFullProductDescriptor()
{
    // For example "Fuzz Product v2.0.2 x86_64"; it uses the three-part text, so a change in the
    // fourth part does not show.
    fullProductDescriptor = name + " v" + versionAsString + " " + architecture;
}

} // namespace Corvane
