// The instrument model (being built).
