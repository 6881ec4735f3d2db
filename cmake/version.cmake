# The version of zurg and the day it was made, written here once. The desktop build gives them to
# the launcher's --version and the man page; the web page's build to the page.
set(ZURG_VERSION 0.2.0)
set(ZURG_DATE 2027-01-01)
