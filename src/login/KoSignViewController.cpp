/*
 * Loads the view exactly as its base does and adds nothing else.
 */
#include "login/KoSignViewController.h"

void KoSignViewController::viewDidLoad()
{
    KoBaseViewController::viewDidLoad();
}
