// Whether the welcome of a first start has been finished or skipped, kept in the page's storage.

/** Browser storage key of the done flag ("1" once finished or skipped). */
export const ONBOARDING_DONE_KEY = 'korvel-editor:onboarding-done';

export function onboardingDone(): boolean {
  try {
    return globalThis.localStorage?.getItem(ONBOARDING_DONE_KEY) === '1';
  } catch {
    return false;
  }
}

export function markOnboardingDone(): void {
  try {
    globalThis.localStorage?.setItem(ONBOARDING_DONE_KEY, '1');
  } catch {
    // Storage turned off: onboarding may open again at the next start.
  }
}
