/*
 * Pins down what a descriptor reports before and after its setters run: version numbers parsed
 * from text and printed again, and the product texts put together from name, vendor, version and
 * architecture. Each test starts from fresh descriptors, whose constructor flag chooses between
 * one and two decimal digits per version field.
 */
#include <corvane_audio/application/ApplicationDescriptor.h>

#include <gtest/gtest.h>

using Corvane::ApplicationDescriptor;
using Corvane::String;

TEST (ApplicationDescriptor, InitialValues)
{
    ApplicationDescriptor d (false);
    EXPECT_EQ (d.getId(), 0);
    EXPECT_EQ (d.getVersion(), 100);
    EXPECT_EQ (d.getNumParameters(), 0);
    EXPECT_EQ (d.getName(), String ("My Application"));
    EXPECT_EQ (d.getDescription(), String ("My Application Description"));
    EXPECT_EQ (d.getVersionAsString (false), String ("0.1.0"));
    EXPECT_EQ (d.getVersionAsString (true), String ("0.1.0.0"));
    // The initial descriptor is a literal without the architecture.
    EXPECT_EQ (d.getFullProductDescriptor(), String ("My Application v0.1.0"));
    EXPECT_EQ (d.getInternalId(), String ("0"));
    EXPECT_EQ (d.getInternalVersion(), String ("0.0.0"));
    EXPECT_EQ (d.getArchitecture(), String ("x86_64"));
    // The default vendor is read from the descriptor, so the check holds for whatever vendor it
    // starts with; spaces are dropped and letters lowered, as for a vendor set later.
    EXPECT_EQ (d.getProductIdentifier(),
               (String ("com.") + d.getVendor() + ".myapplication").replaceAll (" ", "").toLowerCase());
}

TEST (ApplicationDescriptor, VersionTextsBothWays)
{
    struct Case
    {
        bool twoDigitFields;
        const char* text;
        int version;
        const char* three;
        const char* four;
    };
    const Case cases[] = {
        { false, "2.0.2", 2020, "2.0.2", "2.0.2.0" },
        { false, "2.0.2.7", 2027, "2.0.2", "2.0.2.7" },
        { false, "1.2.3.4.5", 1234, "1.2.3", "1.2.3.4" },
        { false, "1.12.0", 2200, "2.2.0", "2.2.0.0" }, // no range check: 12 carries into the next digit
        { false, "", 0, "0.0.0", "0.0.0.0" },
        { true, "1.2.3", 10203, "1.2.3", "1.2.3.0" },
        { true, "1.2.3.4", 10207, "1.2.7", "1.2.7.0" },
    };
    for (const auto& c : cases)
    {
        ApplicationDescriptor d (c.twoDigitFields);
        d.setVersionFromString (c.text);
        EXPECT_EQ (d.getVersion(), c.version) << c.text;
        EXPECT_EQ (d.getVersionAsString (false), String (c.three)) << c.text;
        EXPECT_EQ (d.getVersionAsString (true), String (c.four)) << c.text;
    }
}

TEST (ApplicationDescriptor, DerivedTextsFollowTheirFields)
{
    ApplicationDescriptor d (false);
    d.setVersion (2020);
    d.setName ("My Application");
    // setName has rebuilt this text from the current fields, so the architecture now appears in
    // it.
    EXPECT_EQ (d.getFullProductDescriptor(), String ("My Application v2.0.2 x86_64"));

    d.setVendor ("Acme Audio");
    EXPECT_EQ (d.getProductIdentifier(), String ("com.acmeaudio.myapplication"));
    EXPECT_EQ (d.getFullProductDescriptor(), String ("My Application v2.0.2 x86_64"));

    d.setName ("Big Amp");
    EXPECT_EQ (d.getProductIdentifier(), String ("com.acmeaudio.bigamp"));
    EXPECT_EQ (d.getFullProductDescriptor(), String ("Big Amp v2.0.2 x86_64"));
}

TEST (ApplicationDescriptor, InternalNameAndEquality)
{
    ApplicationDescriptor a (false), b (false);
    a.setName ("Amp");
    EXPECT_EQ (a.getInternalName(), String ("Amp"));
    a.setInternalName ("amp-internal");
    EXPECT_EQ (a.getInternalName(), String ("amp-internal"));

    b.setName ("AMP");
    EXPECT_FALSE (a == b); // names compare exactly
    b.setName ("Amp");
    EXPECT_TRUE (a == b);  // the internal name is not compared
    b.setId (7);
    EXPECT_FALSE (a == b);
}
