old start-up batch
to be replaced
