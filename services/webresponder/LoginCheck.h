#pragma once
// The login check of the protected pages against the login file (user name and
// password hash). A missing file, or one without a password, is first written with the
// built-in default login; a file of clear-text form has its password replaced by the
// hash at once.
#include <string>

#include "services/webresponder/FormInput.h"

struct StoredLogin {
  bool usable = false;  // a user name and a password hash could be had
  std::string user;
  std::string hash;
};

// Reads the login file (writing the default or the hash where needed); the reason of a
// failure goes to the operation log, without any password.
StoredLogin fcgi_get_login_data();

// Both fields "userName" and "password" present once each, free of control characters,
// and matching the stored login; a form that names any field twice fails.
bool fcgi_check_password(const FormPairs& input);
