#pragma once
// Resource numbers of the progress window (300-399).
