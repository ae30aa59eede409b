// The error codes the database library sets in pdwError, each defined once
// for every unit (0 is success). Two units share a value where their calls
// never meet: 17 is a taken USB device name to the device catalogue and an
// undecryptable security key to the administrator settings.
#ifndef MIRELUND_ERRORS_H
#define MIRELUND_ERRORS_H

#define ERR_MIRELUND_SUCCESS 0
#define ERR_MIRELUND_INVALID_PARAM 1
// GetPolicyIdFromClientGUID: no single policy for the client.
#define ERR_MIRELUND_NO_POLICY 2
#define ERR_MIRELUND_DB_OPEN 3
#define ERR_MIRELUND_NO_TABLE 4
#define ERR_MIRELUND_CREATE_TABLE 5
#define ERR_MIRELUND_INSERT 6
// A failed update; to the redirection lists a failed MySQL statement (the
// whole call is rolled back).
#define ERR_MIRELUND_UPDATE 7
#define ERR_MIRELUND_DELETE 8
#define ERR_MIRELUND_QUERY 9
#define ERR_MIRELUND_DUPLICATE_RECORD 10
#define ERR_MIRELUND_NO_RECORD 11
#define ERR_MIRELUND_NO_FREE_ID 12
#define ERR_MIRELUND_NO_FREE_GROUP_ID 13
// TRUE with this code: nothing new was added (an existing entry updated).
#define ERR_MIRELUND_UPDATED_EXISTING 14
#define ERR_MIRELUND_UTF8 15
// An export file without a version, or with one the import refuses.
#define ERR_MIRELUND_EXPORT_VERSION 16
// A USB device name that the device catalogue has already.
#define ERR_MIRELUND_USB_NAME_TAKEN 17
// A stored security key value that AES_DECRYPT cannot decrypt under the
// installation's key (the key changed since it was stored, or the value is
// damaged). Nothing is handed out.
#define ERR_MIRELUND_UNDECRYPTABLE 17
// An import's local part is complete but its MySQL mirror of the master
// copy of policies and groups is not: run the same import again once MySQL
// is reachable (it then matches what it wrote and adds nothing twice).
#define ERR_MIRELUND_MIRROR_PENDING 20

#endif
