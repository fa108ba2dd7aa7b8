// Placeholder until this folder's code exists.
