# Settings shared by the backend stand-in and the client build.
# The domain of the synthetic e-mail addresses of guest accounts: the
# gateway writes it into a new config, the client compares addresses with it.
set(BREVANTO_ANON_EMAIL_DOMAIN "anon.brevanto.app" CACHE STRING
    "E-mail domain of guest accounts created by the backend")
