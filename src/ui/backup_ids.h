#pragma once
// Resource numbers of the progress window (300-399).
#define IDD_BACKUP 300
#define IDC_IMAGE1 301
#define IDC_LABEL1 302
#define IDC_BACKUP_CANCEL 303
